// The window, frame and button classes the program's windows are built from: a modal
// form that can see keys before its controls and refuse to close, and action buttons.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <functional>

class TAction;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // With key preview on, OnKeyDown and OnKeyPress see the keys of every control of
    // the window before the control does. A key set to 0 is swallowed; a changed
    // character reaches the control in place of the typed one.
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }

    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;
    std::function<void()> OnShow;
    // Asked whenever the window is about to close (close button, close(), reject()):
    // caNone keeps it open.
    std::function<void(TCloseAction& action)> OnClose;

    // Closes the window unless OnClose says caNone; true when it closed.
    bool Close();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    void reject() override;

private:
    bool MayClose();
    bool PreviewKey(QWidget* receiver, QKeyEvent* event);

    int m_tag = 0;
    bool m_keyPreview = false;
    bool m_closing = false;
    bool m_previewing = false;
    bool m_filterInstalled = false;
};

// A group of controls placed inside a window as one piece.
class TFrame : public QFrame {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

private:
    int m_tag = 0;
};

// A push button; bound to an action it shows the action's caption and hint, follows its
// enabled state and runs it when clicked.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);
    TButton(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    TAction* Action() const;
    void SetAction(TAction* action);
    std::function<void()> OnClick;

private:
    void ActionChanged();

    int m_tag = 0;
    QPointer<TAction> m_action;
    QMetaObject::Connection m_changed;
};
