// The EFD ICMS/IPI layout table (tests/tax/data/efd_leiaute.tsv, the published field
// lists) and a structure check of a written file against it: framing, field counts,
// numbers, dates and sizes, and the closing counts against a recount. Required fields
// are not checked: that is the data's business, not the file's.
#pragma once

#include "sped/ACBrSPED.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct CampoEFD {
    QString nome;
    bool numerico = false;
    int tamanho = -1; // -1: no limit
    bool exato = false;
    int decimais = 0;
};

// Field lists after REG, per register, in the form of layout `versao`. The table holds
// the later forms; the layouts this component writes (up to 1.09) end 0200 before
// CEST, C170 before VL_ABAT_NT, 1010 after IND_AER, G130 after DT_DOC and G140 after
// COD_ITEM, which later layouts added at the end; H010 has VL_ITEM_IR only from 1.08
// on, E116 MES_REF from 1.02 and H005 MOT_INV from 1.05 (1010 itself came with 1.05).
inline QMap<QString, QList<CampoEFD>> LeiauteEFD(TACBrVersaoLeiaute versao)
{
    QMap<QString, QList<CampoEFD>> leiaute;
    QFile f(qEnvironmentVariable("PELK_SOURCE_DIR")
        + QStringLiteral("/tests/tax/data/efd_leiaute.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return leiaute;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (int i = 1; i < linhas.size(); ++i) {
        const QList<QByteArray> c = linhas[i].split('\t');
        if (c.size() < 6 || c[1] == "01")
            continue;
        CampoEFD campo;
        campo.nome = QString::fromLatin1(c[2]);
        campo.numerico = c[3] == "N";
        QByteArray tamanho = c[4];
        campo.exato = tamanho.endsWith('*');
        if (campo.exato)
            tamanho.chop(1);
        campo.tamanho = tamanho == "-" ? -1 : tamanho.toInt();
        campo.decimais = c[5] == "-" ? 0 : c[5].toInt();
        leiaute[QString::fromLatin1(c[0])] << campo;
    }
    const QList<QPair<const char*, int>> anteriores { { "0200", 11 }, { "C170", 36 }, { "1010", 9 },
        { "G130", 7 }, { "G140", 2 }, { "H010", versao >= vlVersao108 ? 10 : 9 },
        { "E116", versao >= vlVersao102 ? 9 : 8 }, { "H005", versao >= vlVersao105 ? 3 : 2 } };
    for (const auto& [reg, campos] : anteriores) {
        auto& l = leiaute[QLatin1String(reg)];
        l = l.mid(0, campos);
    }
    return leiaute;
}

// What is wrong with the file, one line per fault; empty when it is sound. Registers the
// table does not hold are checked for framing and counts only.
inline QStringList ConfereEstruturaEFD(
    const QByteArray& arquivo, const QMap<QString, QList<CampoEFD>>& leiaute)
{
    QStringList erros;
    if (!arquivo.endsWith("|\r\n"))
        erros << QStringLiteral("the file does not end with |CR LF");
    QList<QByteArray> linhas = arquivo.split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    QMap<QString, int> porTipo;
    QMap<QChar, int> porBloco;
    QList<QStringList> registros;
    for (int n = 0; n < linhas.size(); ++n) {
        const QByteArray& l = linhas[n];
        const QString onde = QStringLiteral("line %1: ").arg(n + 1);
        if (!l.startsWith('|') || !l.endsWith("|\r")) {
            erros << onde + QStringLiteral("not framed by | and CR LF");
            continue;
        }
        const QStringList c = QString::fromLatin1(l.mid(1, l.size() - 3)).split(QLatin1Char('|'));
        registros << c;
        const QString& reg = c[0];
        ++porTipo[reg];
        ++porBloco[reg.at(0)];
        const auto campos = leiaute.constFind(reg);
        if (campos == leiaute.constEnd())
            continue;
        if (c.size() - 1 != campos->size()) {
            erros << onde
                    + QStringLiteral("%1 has %2 fields, the layout %3")
                          .arg(reg)
                          .arg(c.size() - 1)
                          .arg(campos->size());
            continue;
        }
        for (int i = 0; i < campos->size(); ++i) {
            const CampoEFD& campo = campos->at(i);
            const QString& v = c[i + 1];
            if (v.isEmpty())
                continue;
            const QString nome = onde + reg + QLatin1Char(' ') + campo.nome + QStringLiteral(" \"")
                + v + QStringLiteral("\": ");
            int tamanho = v.size();
            if (campo.numerico) {
                const QRegularExpression forma(campo.decimais > 0
                        ? QStringLiteral("^-?\\d+,\\d{%1}$").arg(campo.decimais)
                        : QStringLiteral("^\\d+$"));
                if (!forma.match(v).hasMatch()) {
                    erros << nome + QStringLiteral("not a number of %1 places").arg(campo.decimais);
                    continue;
                }
                tamanho = int(v.count(QRegularExpression(QStringLiteral("\\d"))));
                if (campo.tamanho == 8 && campo.exato && campo.nome.startsWith(QLatin1String("DT"))
                    && !QDate::fromString(v, QStringLiteral("ddMMyyyy")).isValid())
                    erros << nome + QStringLiteral("not a date");
            }
            if (campo.tamanho >= 0
                && (campo.exato ? tamanho != campo.tamanho : tamanho > campo.tamanho))
                erros << nome
                        + QStringLiteral("size %1, the layout %2%3")
                              .arg(tamanho)
                              .arg(campo.tamanho)
                              .arg(campo.exato ? QStringLiteral(" exactly") : QString());
        }
    }
    for (const QStringList& c : registros) {
        const QString& reg = c[0];
        if (reg.endsWith(QLatin1String("990")) && reg != QLatin1String("9990")) {
            if (c.value(1).toInt() != porBloco[reg.at(0)])
                erros << reg
                        + QStringLiteral(" counts %1, the block has %2")
                              .arg(c.value(1))
                              .arg(porBloco[reg.at(0)]);
        } else if (reg == QLatin1String("9900")) {
            if (c.value(2).toInt() != porTipo[c.value(1)])
                erros << QStringLiteral("9900 of %1 counts %2, the file has %3")
                             .arg(c.value(1), c.value(2))
                             .arg(porTipo[c.value(1)]);
        } else if (reg == QLatin1String("9990")) {
            if (c.value(1).toInt() != porBloco[u'9'])
                erros << QStringLiteral("9990 counts %1").arg(c.value(1));
        } else if (reg == QLatin1String("9999")) {
            if (c.value(1).toInt() != linhas.size())
                erros << QStringLiteral("9999 counts %1, the file has %2")
                             .arg(c.value(1))
                             .arg(linhas.size());
        }
    }
    // Each block's opening says whether it holds data: "0" with registers besides its
    // opening and closing (and 0000 in block 0), "1" with none.
    for (const QStringList& c : registros) {
        const QString& reg = c[0];
        if (!reg.endsWith(QLatin1String("001")) || reg.size() != 4)
            continue;
        const int proprias = reg.at(0) == u'0' ? 3 : 2;
        const bool temDados = porBloco[reg.at(0)] > proprias;
        if (c.value(1) != (temDados ? QLatin1String("0") : QLatin1String("1")))
            erros << QStringLiteral("%1 says %2, the block %3 data")
                         .arg(reg, c.value(1),
                             temDados ? QStringLiteral("has") : QStringLiteral("has no"));
    }
    if (porTipo.value(QStringLiteral("9900")) != porTipo.size())
        erros << QStringLiteral("9900 does not list every register type");
    return erros;
}
