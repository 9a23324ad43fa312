#pragma once
// The overlay service: one layer widget over the main window holding toasts,
// the loading indicator, modal panels (by group key, with backdrop and
// animation) and pop-ups anchored below a control. Every opener returns the
// function that closes what it opened; calling it twice is harmless. A pop-up
// goes with the control it hangs from, and Escape closes the topmost pop-up
// or dialog the way its cancel button would.

#include "platform/observable.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTimer;
class QLXOverlayLayer;

struct QLXPanelOptions
{
    int animationMs = 200;
    std::function<void()> onClosed; // runs however the panel closes
};

class QLXOverlay : public QWidget
{
    Q_OBJECT
public:
    using Closer = std::function<void()>;
    using Builder = std::function<QWidget *(Closer close)>;

    using PanelOptions = QLXPanelOptions;

    // Puts the overlay over `window` (once; a second call gives the same one).
    static QLXOverlay *install(QWidget *window);
    // The overlay of the window that holds `w`, else the last installed one.
    static QLXOverlay *of(const QWidget *w = nullptr);
    // Tests switch the animations off so that positions are final at once.
    static void setAnimationsEnabled(bool on);
    static bool animationsEnabled();

    // A modal panel: the builder makes its content (laid over the whole
    // window) and receives the function that closes it. The screen below
    // takes no input and is dimmed by the panel's backdrop, the same for
    // every dialog, so the user sees that only the dialog answers; a click
    // on the backdrop does nothing. A key that is already open is closed
    // first, so one kind of dialog never stacks.
    Closer openPanel(const QString &key, const Builder &builder,
                     const PanelOptions &options = PanelOptions());
    static QColor panelBackdrop() { return QColor::fromRgba(0x66000000); }
    bool isPanelOpen(const QString &key) const;
    QStringList openPanelKeys() const;
    QWidget *panelContent(const QString &key) const;

    // A short text toast (already translated); a new toast replaces the one shown.
    Closer showToast(const QString &text, int durationMs);
    QString currentToastText() const;
    int currentToastDuration() const;
    QLabel *toastLabel() const;

    // A toast that stays until its close mark is clicked or `durationMs`
    // has passed, above the short toasts, which neither replace nor hide
    // it; a new one replaces it. For a failure the user may not have been
    // looking at when it came.
    Closer showLastingToast(const QString &text, int durationMs);
    QString currentLastingToastText() const;
    int currentLastingToastDuration() const;
    // Its close mark; nothing while none is shown.
    QWidget *lastingToastCloseButton() const;

    // The loading layer: grey backdrop, card with a spinner and the text of
    // `key`. With `onCancel`, a "取消" button under the text (and Escape)
    // closes it and then runs `onCancel`. With `detail`, a smaller line
    // under the text follows it (already translated; none while empty).
    Closer showLoading(const QString &key, std::function<void()> onCancel = {},
                       std::shared_ptr<const Observable<QString>> detail = {});
    bool isLoading() const;

    // A pop-up below `anchor`, centred under it, `gap` pixels away. With
    // `swallow` the screen below takes no clicks and a click outside closes
    // it; with `passBelow` any click closes it and a click outside still
    // reaches what lies beneath, to the end of that press. `onClosed` runs
    // whenever it closes. When `anchor` is destroyed the pop-up is gone at
    // once, and `onClosed` runs after the current step, once the widget that
    // opened it is gone for good (a guard it holds then reads empty).
    enum class PopupClicks { swallow, passBelow };
    Closer showPopup(QWidget *anchor, QWidget *content, std::function<void()> onClosed = {}, int gap = 4,
                     int animationMs = 150, PopupClicks clicks = PopupClicks::swallow);
    bool hasPopup() const;

    // What Escape presses in a pop-up or dialog: the control marked `cancel`,
    // else the one marked `close` (a dialog's close icon); with neither,
    // Escape just closes it. A loading layer without its cancel button ignores
    // Escape.
    enum class EscapeRole { cancel = 1, close = 2 };
    static void markEscape(QWidget *control, EscapeRole role);
    // Escape, as if pressed: true when it closed or pressed something.
    bool escape();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    explicit QLXOverlay(QWidget *window);
    void addLayer(QLXOverlayLayer *layer);
    void layerClosed(QLXOverlayLayer *layer);
    void updateInputTransparency();
    void placeToast();
    void dropToast();
    void placeLastingToast();
    void dropLastingToast();
    Closer closerFor(QLXOverlayLayer *layer);

    QPointer<QWidget> m_window;
    std::vector<QPointer<QLXOverlayLayer>> m_layers;
    QHash<QString, QPointer<QLXOverlayLayer>> m_panels;
    QPointer<QLabel> m_toast;
    QTimer *m_toastTimer = nullptr;
    QString m_toastText;
    int m_toastDuration = 0;
    quint64 m_toastSerial = 0;
    // Lives in the window beside this layer, so that its close mark takes
    // clicks while nothing blocks the screen.
    QPointer<QWidget> m_lasting;
    QPointer<QWidget> m_lastingClose;
    QTimer *m_lastingTimer = nullptr;
    QString m_lastingText;
    int m_lastingDuration = 0;
    quint64 m_lastingSerial = 0;

    friend class QLXOverlayLayer;
};
