#pragma once
// Answers the client's real (modal) message boxes while it runs, noting what
// each one showed, so a test sees the box the user would have seen.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::StandardButton> buttons;
    bool onTop = false;
    bool hasWindowIcon = false;
};

class BoxAnswerer : public QObject
{
public:
    static inline const QString kReturn = QStringLiteral("<Return>");

    // Clicks the button labelled `answer`, else Yes; a box with neither is
    // closed. The answer kReturn presses Return instead, as a user taking
    // the default button does. The boxes shown so far are in `seen`.
    explicit BoxAnswerer(QString answer = QString()) : m_answer(std::move(answer))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible())
                    continue;
                SeenBox s{box->icon(), box->windowTitle(), box->text(), box->textFormat(), {},
                          box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), !box->windowIcon().isNull()};
                QAbstractButton* chosen = box->button(QMessageBox::Yes);
                for (QAbstractButton* b : box->buttons()) {
                    s.buttons << box->standardButton(b);
                    if (!m_answer.isEmpty() && b->text() == m_answer)
                        chosen = b;
                }
                seen << s;
                if (m_answer == kReturn) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(box, &press);
                } else if (chosen)
                    chosen->click();
                else
                    box->reject();
            }
        });
        m_poll.start(20);
    }

    QList<SeenBox> seen;

private:
    QString m_answer;
    QTimer m_poll;
};
