// The Qt application of the program: an exception leaving a handler is shown as the
// platform shows it, Enter and the focus work on buttons as on the Windows platform, and
// Qt's own texts are in Portuguese.
#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>

// Qt's own texts (standard buttons, the text boxes' context menu, its file and print
// dialogs) in Brazilian Portuguese, from the translations installed with Qt; they stay
// installed while this lives. A Qt without them keeps its English texts.
class TTraducoesQt {
public:
    TTraducoesQt();
    ~TTraducoesQt();
    TTraducoesQt(const TTraducoesQt&) = delete;
    TTraducoesQt& operator=(const TTraducoesQt&) = delete;

    // Whether Qt's base texts were found and installed.
    bool Carregadas() const { return m_tradutor != nullptr; }

private:
    std::unique_ptr<QTranslator> m_tradutor;
};

class TQtApplication : public QApplication {
    Q_OBJECT
public:
    TQtApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TTraducoesQt m_traducoes;
};
