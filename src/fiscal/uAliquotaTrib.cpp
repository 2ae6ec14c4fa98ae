// Totalizer codes: EFD C420 forms back to the stored ones.
#include "fiscal/uAliquotaTrib.h"

#include <QRegularExpression>

QString AliquotaTribArmazenada(const QString& codigo)
{
    const QString c = codigo.trimmed();
    // ddTdddd: totalizer number, T, the rate's four digits.
    static const QRegularExpression aliquota(QStringLiteral("^\\d{2}T(\\d{4})$"));
    // F1, I1, N1 (ICMS) and FS1, IS1, NS1 (ISS), with any number.
    static const QRegularExpression situacao(QStringLiteral("^([FIN])S?\\d+$"));
    if (const QRegularExpressionMatch m = aliquota.match(c); m.hasMatch())
        return m.captured(1);
    if (const QRegularExpressionMatch m = situacao.match(c); m.hasMatch())
        return m.captured(1);
    const QString maiusculo = c.toUpper();
    if (maiusculo == QLatin1String("CAN-T"))
        return QStringLiteral("CANC");
    if (maiusculo == QLatin1String("DT"))
        return QStringLiteral("DESC");
    if (maiusculo == QLatin1String("AT") || maiusculo == QLatin1String("OPNF"))
        return maiusculo;
    return codigo;
}
