// The mail component the NF-e component sends its documents through: server,
// port, security and retries.
#pragma once

#include <QString>

// Holds mail settings as plain values: each setter overwrites one field and the matching getter
// returns it. No setter checks its value or touches another field, so the order of calls does not
// matter, and no connection is opened here.
class TACBrMail {
public:
    TACBrMail() = default;
    TACBrMail(const TACBrMail&) = delete;
    TACBrMail& operator=(const TACBrMail&) = delete;

    QString Host() const { return m_host; }
    void SetHost(const QString& value) { m_host = value; }
    // The port is text, so a caller that needs a number has to convert it and handle an empty
    // value.
    QString Port() const { return m_port; }
    void SetPort(const QString& value) { m_port = value; }
    // Reads the flag despite its prefix; SetSetSSL is the one that writes it.
    bool SetSSL() const { return m_setSSL; }
    void SetSetSSL(bool value) { m_setSSL = value; }
    bool SetTLS() const { return m_setTLS; }
    void SetSetTLS(bool value) { m_setTLS = value; }
    int Tentativas() const { return m_tentativas; }
    void SetTentativas(int value) { m_tentativas = value; }
    QString CharsetPadrao() const { return m_charsetPadrao; }
    void SetCharsetPadrao(const QString& value) { m_charsetPadrao = value; }
    // The account and sender the NFS-e settings give.
    QString Username() const { return m_username; }
    void SetUsername(const QString& value) { m_username = value; }
    QString Password() const { return m_password; }
    void SetPassword(const QString& value) { m_password = value; }
    QString From() const { return m_from; }
    void SetFrom(const QString& value) { m_from = value; }
    QString FromName() const { return m_fromName; }
    void SetFromName(const QString& value) { m_fromName = value; }
    bool UseThread() const { return m_useThread; }
    void SetUseThread(bool value) { m_useThread = value; }
    bool ReadingConfirmation() const { return m_readingConfirmation; }
    void SetReadingConfirmation(bool value) { m_readingConfirmation = value; }

private:
    QString m_host;
    QString m_port;
    // Independent of m_setTLS: setting one leaves the other as it was, so both can be true at
    // once.
    bool m_setSSL = false;
    bool m_setTLS = false;
    int m_tentativas = 1;
    QString m_charsetPadrao;
    QString m_username, m_password, m_from, m_fromName;
    // Starts true, unlike the other flags, so a caller that wants it off must say so.
    bool m_useThread = true;
    bool m_readingConfirmation = false;
};
