// The scale component: a weighing scale on a serial port, asked for a weight with ENQ
// and answering STX, the weight in grams, ETX.
#pragma once

#include "rtl/SysUtils.h"

#include <QString>
#include <memory>

class QSerialPort;

// Scale models by ordinal; the settings file stores the ordinal. Every model is read
// with the same request and answer here.
enum class TACBrBALModelo : int {
    balNenhum = 0,
    balFilizola = 1,
    balToledo = 2,
    balToledo2090 = 3,
    balToledo2180 = 4,
    balUrano = 5,
    balLucasTec = 6,
    balMagna = 7,
    balDigitron = 8,
    balMagellan = 9,
    balUranoPOP = 10,
    balLider = 11,
    balRinnert = 12,
    balMuller = 13,
    balSaturno = 14,
    balAFTS = 15,
    balGenerico = 16,
    balLibratek = 17,
};

// Serial settings by ordinal, as the settings file stores them.
enum class TACBrHandShake : int { hsNenhum = 0, hsXON_XOFF = 1, hsRTS_CTS = 2, hsDTR_DSR = 3 };
enum class TACBrSerialParity : int { pNone = 0, pOdd = 1, pEven = 2, pMark = 3, pSpace = 4 };
enum class TACBrSerialStop : int { s1 = 0, s1eMeio = 1, s2 = 2 };

// The scale cannot be opened, or a setting was changed while it is open.
class EACBrBALErro : public Exception {
public:
    using Exception::Exception;
};

// The serial port of the scale. Its settings cannot change while the scale is open.
class TACBrBALDevice {
public:
    TACBrHandShake HandShake() const { return m_handShake; }
    void SetHandShake(TACBrHandShake value);
    TACBrSerialParity Parity() const { return m_parity; }
    void SetParity(TACBrSerialParity value);
    TACBrSerialStop Stop() const { return m_stop; }
    void SetStop(TACBrSerialStop value);
    int Data() const { return m_data; }
    void SetData(int value);
    int Baud() const { return m_baud; }
    void SetBaud(int value);
    // "COM1".."COMn" stand for /dev/ttyS0..; any other name is the device's path.
    QString Porta() const { return m_porta; }
    void SetPorta(const QString& value);

private:
    friend class TACBrBAL;
    explicit TACBrBALDevice(const bool& ativo)
        : m_ativo(ativo)
    {
    }
    void ExigeFechada() const;

    const bool& m_ativo;
    TACBrHandShake m_handShake = TACBrHandShake::hsNenhum;
    TACBrSerialParity m_parity = TACBrSerialParity::pNone;
    TACBrSerialStop m_stop = TACBrSerialStop::s1;
    int m_data = 8;
    int m_baud = 9600;
    QString m_porta;
};

class TACBrBAL {
public:
    TACBrBAL();
    ~TACBrBAL();
    TACBrBAL(const TACBrBAL&) = delete;
    TACBrBAL& operator=(const TACBrBAL&) = delete;

    TACBrBALModelo Modelo() const { return m_modelo; }
    // Refused (EACBrBALErro) while the scale is open.
    void SetModelo(TACBrBALModelo modelo);
    TACBrBALDevice& Device() { return m_device; }
    const TACBrBALDevice& Device() const { return m_device; }
    // The device's port.
    QString Porta() const { return m_device.Porta(); }
    void SetPorta(const QString& value) { m_device.SetPorta(value); }
    // The system path of a port name: "COMn" is /dev/ttyS(n-1).
    static QString CaminhoPorta(const QString& porta);

    bool Ativo() const { return m_ativo; }
    // Opens and configures the port. Raises EACBrBALErro for no model, no port, a port
    // that cannot be opened and settings it refuses (data bits other than 5 to 8, a baud
    // rate of 0 or less, an ordinal outside its list); the scale then stays closed.
    void Ativar();
    void Desativar();

    // Asks for a weight (ENQ) and waits up to `milissegundos` for the answer: STX, the
    // weight in grams as digits, ETX. Gives UltimoPesoLido, the weight in kilograms, or
    // when the reading failed a negative code: -1 no answer in time, -2 the scale is not
    // stable (it answers "I"s), -9 an answer that cannot be read. Raises only when the
    // scale is not open.
    double LePeso(int milissegundos = 3000);
    double UltimoPesoLido() const { return m_ultimoPeso; }

private:
    TACBrBALModelo m_modelo = TACBrBALModelo::balNenhum;
    bool m_ativo = false;
    TACBrBALDevice m_device { m_ativo };
    std::unique_ptr<QSerialPort> m_serial;
    double m_ultimoPeso = 0;
};
