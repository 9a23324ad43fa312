#pragma once
// The root of the user interface: locale, translations, lazy controllers and
// the borderless window that holds the one screen.

#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>

class QLXHomePage;

class AllControllerBinding
{
public:
    // Registers the factories of QLXDataController and QLXNetworkController;
    // neither is created until something looks it up.
    static void dependencies();
};

// The native window: frameless, holds the home page, reports its first
// painted frame and saves before it closes.
class QLXAppWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QLXAppWindow(QWidget *parent = nullptr);
    QLXHomePage *homePage() const { return m_home; }

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_painted = false;
    QLXHomePage *m_home = nullptr;
};

class MyApp
{
public:
    MyApp();
    ~MyApp();
    // Builds the root: locales, translation tables, binding, the window.
    QWidget *build();
    QWidget *window() const { return m_window; }

private:
    void applyQtTranslations();
    QPointer<QWidget> m_window;
    std::unique_ptr<QTranslator> m_qtTranslator;
};
