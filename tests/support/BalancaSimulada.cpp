// A weighing scale played on a pseudo-terminal: the scale component opens the
// terminal's slave as its serial port, and this side answers each ENQ with the next
// answer of its script, after that answer's delay (or not at all).
#include "support/BalancaSimulada.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

BalancaSimulada::BalancaSimulada()
{
    char nome[256] = {};
    if (::openpty(&m_mestre, &m_escravo, nome, nullptr, nullptr) != 0)
        return;
    // Raw from the start, so nothing is echoed back or translated before the component
    // sets the port up itself.
    termios modo {};
    if (::tcgetattr(m_escravo, &modo) == 0) {
        ::cfmakeraw(&modo);
        ::tcsetattr(m_escravo, TCSANOW, &modo);
    }
    m_porta = QString::fromLocal8Bit(nome);
    m_thread = std::thread([this] { Executa(); });
}

BalancaSimulada::~BalancaSimulada()
{
    m_fim = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_mestre >= 0)
        ::close(m_mestre);
    if (m_escravo >= 0)
        ::close(m_escravo);
}

void BalancaSimulada::Responde(const QByteArray& bytes, int atrasoMs)
{
    std::lock_guard<std::mutex> trava(m_mutex);
    m_roteiro.push_back({ bytes, atrasoMs });
}

void BalancaSimulada::Silencia()
{
    Responde(QByteArray());
}

QByteArray BalancaSimulada::Quadro(const QByteArray& peso)
{
    return '\x02' + peso + '\x03';
}

bool BalancaSimulada::EsperaEscritas(int n, int ms) const
{
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (m_escritas < n) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void BalancaSimulada::Executa()
{
    // Bounded by the test's life: each poll ends after 20 ms to look at m_fim.
    while (!m_fim) {
        pollfd p { m_mestre, POLLIN, 0 };
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char bytes[64];
        const ssize_t lidos = ::read(m_mestre, bytes, sizeof bytes);
        for (ssize_t i = 0; i < lidos; ++i) {
            if (bytes[i] != '\x05')
                continue;
            ++m_pedidos;
            Resposta resposta;
            {
                std::lock_guard<std::mutex> trava(m_mutex);
                if (m_roteiro.empty())
                    continue;
                resposta = m_roteiro.front();
                m_roteiro.pop_front();
            }
            if (resposta.bytes.isEmpty())
                continue;
            const auto quando
                = std::chrono::steady_clock::now() + std::chrono::milliseconds(resposta.atrasoMs);
            while (!m_fim && !m_libera && std::chrono::steady_clock::now() < quando)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (::write(m_mestre, resposta.bytes.constData(), size_t(resposta.bytes.size()))
                == resposta.bytes.size())
                ++m_escritas;
        }
    }
}
