// The scale component: a weighing scale on a serial port, asked for a weight with ENQ
// and answering STX, the weight in grams, ETX.
#include "bal/ACBrBAL.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>

namespace {

// Drives the scale through a QSerialPort: settings are gathered while it is closed, checked and
// applied together on opening, and a reading then sends one request byte and collects bytes until
// a framed answer or the deadline. Component and device share one open flag, which the setters
// consult before changing anything. The order of use is settings, Ativar, readings, Desativar;
// wrong use raises an exception, while a failed reading comes back as a negative code.
constexpr char kENQ = 0x05;
constexpr char kSTX = 0x02;
constexpr char kETX = 0x03;

constexpr double kSemResposta = -1;
constexpr double kInstavel = -2;
constexpr double kIlegivel = -9;

[[noreturn]] void Recusa(const QString& motivo)
{
    throw EACBrBALErro(motivo);
}

} // namespace

// The flag is a reference to the owning TACBrBAL's own, so opening and closing there locks and
// unlocks these settings. The setters call this before assigning, so a refused change leaves the
// old value.
void TACBrBALDevice::ExigeFechada() const
{
    if (m_ativo)
        Recusa(QStringLiteral("Não é possível alterar a porta com a balança ativa"));
}

void TACBrBALDevice::SetHandShake(TACBrHandShake value)
{
    ExigeFechada();
    m_handShake = value;
}

void TACBrBALDevice::SetParity(TACBrSerialParity value)
{
    ExigeFechada();
    m_parity = value;
}

void TACBrBALDevice::SetStop(TACBrSerialStop value)
{
    ExigeFechada();
    m_stop = value;
}

// Takes any number while closed; the range is checked by Ativar.
void TACBrBALDevice::SetData(int value)
{
    ExigeFechada();
    m_data = value;
}

void TACBrBALDevice::SetBaud(int value)
{
    ExigeFechada();
    m_baud = value;
}

void TACBrBALDevice::SetPorta(const QString& value)
{
    ExigeFechada();
    m_porta = value;
}

TACBrBAL::TACBrBAL() = default;

TACBrBAL::~TACBrBAL()
{
    Desativar();
}

void TACBrBAL::SetModelo(TACBrBALModelo modelo)
{
    if (m_ativo)
        Recusa(QStringLiteral("Não é possível alterar o modelo com a balança ativa"));
    m_modelo = modelo;
}

QString TACBrBAL::CaminhoPorta(const QString& porta)
{
    // COM3 gives /dev/ttyS2. COM0 and COM01 do not match and pass through as paths.
    static const QRegularExpression com(
        QStringLiteral("^COM([1-9][0-9]*)$"), QRegularExpression::CaseInsensitiveOption);
    const QString nome = porta.trimmed();
    const auto m = com.match(nome);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return nome;
}

void TACBrBAL::Ativar()
{
    if (m_ativo)
        return;
    // The ordinal may come from a cast, so both ends are checked; a model added after balLibratek
    // needs this limit moved.
    const int modelo = static_cast<int>(m_modelo);
    if (modelo <= 0 || modelo > static_cast<int>(TACBrBALModelo::balLibratek))
        Recusa(QStringLiteral("Modelo de balança não informado"));
    const QString caminho = CaminhoPorta(m_device.Porta());
    if (caminho.isEmpty())
        Recusa(QStringLiteral("Porta da balança não informada"));

    // Indexed by our ordinals, whose order differs from the values of Qt's enums, so a plain cast
    // would pick the wrong setting.
    static constexpr QSerialPort::Parity kParidades[]
        = { QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
              QSerialPort::MarkParity, QSerialPort::SpaceParity };
    static constexpr QSerialPort::StopBits kParadas[]
        = { QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop };
    const int paridade = static_cast<int>(m_device.Parity());
    const int parada = static_cast<int>(m_device.Stop());
    const int controle = static_cast<int>(m_device.HandShake());
    // Must come before the tables are indexed: an ordinal outside them would read past their end.
    if (m_device.Data() < 5 || m_device.Data() > 8 || m_device.Baud() <= 0 || paridade < 0
        || paridade > 4 || parada < 0 || parada > 2 || controle < 0 || controle > 3)
        Recusa(QStringLiteral("Configuração da porta da balança inválida"));

    // Held locally until fully configured: a refusal below destroys it, which closes the port and
    // leaves the component inactive.
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(caminho);
    if (!serial->open(QIODevice::ReadWrite))
        Recusa(QStringLiteral("Não foi possível abrir a porta %1: %2")
                   .arg(caminho, serial->errorString()));
    // XON/XOFF and RTS/CTS are the port's own flow control; DTR/DSR scales only want the
    // terminal-ready line up, which a port without modem lines cannot raise and does
    // not need.
    const QSerialPort::FlowControl fluxo = controle == 1 ? QSerialPort::SoftwareControl
        : controle == 2                                  ? QSerialPort::HardwareControl
                                                         : QSerialPort::NoFlowControl;
    if (!serial->setBaudRate(m_device.Baud())
        || !serial->setDataBits(static_cast<QSerialPort::DataBits>(m_device.Data()))
        || !serial->setParity(kParidades[paridade]) || !serial->setStopBits(kParadas[parada])
        || !serial->setFlowControl(fluxo))
        Recusa(QStringLiteral("A porta %1 recusou a configuração: %2")
                   .arg(caminho, serial->errorString()));
    if (controle == 3)
        serial->setDataTerminalReady(true);
    m_serial = std::move(serial);
    m_ativo = true;
}

void TACBrBAL::Desativar()
{
    if (m_serial)
        m_serial->close();
    m_serial.reset();
    m_ativo = false;
}

double TACBrBAL::LePeso(int milissegundos)
{
    if (!m_ativo || !m_serial)
        Recusa(QStringLiteral("Balança não está ativa"));
    QSerialPort& serial = *m_serial;
    // What the scale sent before it was asked belongs to no reading.
    serial.clear(QSerialPort::Input);
    serial.readAll();
    const QDeadlineTimer prazo(std::max(0, milissegundos));
    // Stands as the result until something better is known.
    m_ultimoPeso = kSemResposta;
    if (serial.write(&kENQ, 1) != 1) {
        m_ultimoPeso = kIlegivel;
        return m_ultimoPeso;
    }
    // The write is only buffered; without an event loop the byte leaves during this wait. A failed
    // wait ends the loop, not the reading.
    while (serial.bytesToWrite() > 0 && serial.waitForBytesWritten(int(prazo.remainingTime())))
        ;

    QByteArray resposta;
    for (;;) {
        resposta += serial.readAll();
        // An answer may come in pieces, so the search runs over all bytes so far; noise before STX
        // is skipped.
        const qsizetype inicio = resposta.indexOf(kSTX);
        const qsizetype fim = inicio < 0 ? -1 : resposta.indexOf(kETX, inicio + 1);
        if (fim >= 0) {
            static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
            static const QRegularExpression instavel(QStringLiteral("^I+$"));
            const QString peso
                = QString::fromLatin1(resposta.mid(inicio + 1, fim - inicio - 1)).trimmed();
            // STX "01250" ETX gives 1250 / 1000.0 = 1.25 kg. Nine digits at most, and an empty
            // answer counts as unreadable.
            if (digitos.match(peso).hasMatch())
                m_ultimoPeso = peso.toLongLong() / 1000.0;
            else if (instavel.match(peso).hasMatch())
                m_ultimoPeso = kInstavel;
            else
                m_ultimoPeso = kIlegivel;
            return m_ultimoPeso;
        }
        if (prazo.hasExpired() || !serial.waitForReadyRead(int(prazo.remainingTime()))) {
            if (serial.bytesAvailable() > 0)
                continue; // arrived with the end of the wait: read it first
            // Something came but no whole answer: the scale spoke, not in its language.
            m_ultimoPeso = resposta.isEmpty() ? kSemResposta : kIlegivel;
            return m_ultimoPeso;
        }
    }
}
