/*
 * An application object that routes opened URLs to the main window set on it.
 */
#pragma once
#include <QApplication>

class MainWindow;

class MyApplication : public QApplication
{
public:
    MyApplication(int& argc, char** argv);
    void setMainWindow(MainWindow* w);

protected:
    bool event(QEvent* e) override;

private:
    MainWindow* m_mainWindow = nullptr;
};
