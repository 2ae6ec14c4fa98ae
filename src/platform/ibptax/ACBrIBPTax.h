// The approximate-tax table component; the product import adds its reading.
// Holds the proxy settings it is given.
#pragma once

#include <QString>

class TACBrIBPTax {
public:
    TACBrIBPTax() = default;
    TACBrIBPTax(const TACBrIBPTax&) = delete;
    TACBrIBPTax& operator=(const TACBrIBPTax&) = delete;

    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }

private:
    QString m_proxyPort;
};
