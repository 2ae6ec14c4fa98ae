// The fiscal-printer registry table component; the module holds it but no
// operation uses it.
#pragma once

#include <QString>

class TACBrCNIEE {
public:
    TACBrCNIEE() = default;
    TACBrCNIEE(const TACBrCNIEE&) = delete;
    TACBrCNIEE& operator=(const TACBrCNIEE&) = delete;

    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }

private:
    QString m_proxyPort;
};
