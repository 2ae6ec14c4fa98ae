// A weighing scale played on a pseudo-terminal: the scale component opens the
// terminal's slave as its serial port, and this side answers each ENQ with the next
// answer of its script, after that answer's delay (or not at all).
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

class BalancaSimulada {
public:
    struct Resposta {
        QByteArray bytes; // empty: the scale stays silent
        int atrasoMs = 0;
    };

    BalancaSimulada();
    ~BalancaSimulada();
    BalancaSimulada(const BalancaSimulada&) = delete;
    BalancaSimulada& operator=(const BalancaSimulada&) = delete;

    // The port to give the scale component ("/dev/pts/N"); empty when no terminal could
    // be had.
    const QString& Porta() const { return m_porta; }

    // The next answers, in order; an ENQ with no answer left gets silence.
    void Responde(const QByteArray& bytes, int atrasoMs = 0);
    void Silencia();
    // STX, `peso`, ETX.
    static QByteArray Quadro(const QByteArray& peso);

    // How many ENQs came, and how many answers were written out.
    int Pedidos() const { return m_pedidos; }
    int Escritas() const { return m_escritas; }
    // Waits (up to `ms`) until `n` answers were written; true when they were.
    bool EsperaEscritas(int n, int ms) const;
    // An answer still held back by its delay goes out now.
    void Libera() { m_libera = true; }

private:
    void Executa();

    int m_mestre = -1;
    int m_escravo = -1;
    QString m_porta;
    std::mutex m_mutex;
    std::deque<Resposta> m_roteiro;
    std::atomic<int> m_pedidos { 0 };
    std::atomic<int> m_escritas { 0 };
    std::atomic<bool> m_fim { false };
    std::atomic<bool> m_libera { false };
    std::thread m_thread;
};
