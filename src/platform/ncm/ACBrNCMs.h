// The NCM code component; the product registration adds its validation.
// Holds the proxy settings it is given.
#pragma once

#include <QString>

class TACBrNCMs {
public:
    TACBrNCMs() = default;
    TACBrNCMs(const TACBrNCMs&) = delete;
    TACBrNCMs& operator=(const TACBrNCMs&) = delete;

    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }

private:
    QString m_proxyPort;
};
