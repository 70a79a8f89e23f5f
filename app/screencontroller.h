#pragma once
#include <QQuickWidget>
#include <QString>
#include <QVariant>

// Base of every screen: a QQuickWidget whose QML file sees its controller as
// the context property "m" + class name (mOnCallView), sized to the widget,
// and whose root property "darkMode" follows the main window's appearance
// broadcast. QML calls back through the subclass's slot_* methods.
class ScreenController : public QQuickWidget
{
    Q_OBJECT
public:
    explicit ScreenController(QWidget* parent = nullptr);

    Q_INVOKABLE bool isDarkModeEnabled() const;
    // The screens keep the sizes given for macOS, where a point is a pixel:
    // their QML gives them in pixels, so they come out the same here. True
    // on every system this client runs on.
    Q_INVOKABLE bool isMacOS() const { return true; }
    // Refreshes the screen's root properties before it is shown.
    virtual void viewWillAppear();

public Q_SLOTS:
    virtual void slot_update_ui_appearance(bool bDark);

protected:
    // Publishes the controller and loads "qrc:<file>". Call it from the
    // constructor of the class the QML file belongs to, after its models are
    // published: the context name comes from the class being constructed
    // unless `contextName` says otherwise.
    void loadScreen(const QString& file, const QString& contextName = QString());
    // Writes a root property; false while there is no root object.
    bool setRootProperty(const char* name, const QVariant& value);
};
