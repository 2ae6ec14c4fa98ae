// Rows of the restaurant tables for the tests: registered tables, openings and items,
// written straight into this process's copy of the template database.
#pragma once

#include "trevolo/TrevoloTestUtil.h"

class MesasFixture : public DmTrevoloFixture {
protected:
    void SetUp() override
    {
        DmTrevoloFixture::SetUp();
        Sql(QStringLiteral("delete from mesas_itens"));
        Sql(QStringLiteral("delete from mesas_abertas"));
        Sql(QStringLiteral("delete from mesas"));
        // The key of the table numbers comes back after a test that worked on a database
        // of before it (only then: a test never makes the key the schema should have made).
        if (s_semChaveDosNumeros) {
            Sql(QStringLiteral("create unique index UQ_MESAS_NUMERO on mesas computed by "
                               "(nullif(upper(trim(numero_mesa)), ''))"));
            s_semChaveDosNumeros = false;
        }
        // New rows get ids far from the small ones the tests write by hand.
        Gerador("MESAS_ID", 1000);
        Gerador("MESAS_ABERTAS_ID", 1000);
        Gerador("MESAS_ITENS_ID", 1000);
    }

    // A database of before the key of the table numbers, where two tables may share a
    // number (the update leaves such tables for the restaurant to renumber).
    void SemChaveDosNumeros()
    {
        Sql(QStringLiteral("drop index UQ_MESAS_NUMERO"));
        s_semChaveDosNumeros = true;
    }

    // A text as an SQL literal's content.
    static QString Aspas(QString texto) { return texto.replace(u'\'', QStringLiteral("''")); }

    void Mesa(int id, const QString& numero, const QString& descricao = QString())
    {
        Sql(QStringLiteral("insert into mesas (id, numero_mesa, descricao) values (%1, '%2', '%3')")
                .arg(id)
                .arg(Aspas(numero), Aspas(descricao)));
    }

    // An opening of table `idMesa` on the day `data` ('yyyy-mm-dd').
    void Abertura(int id, int idMesa, const QString& numero, int status,
        const QString& data = QStringLiteral("2024-05-10"))
    {
        Sql(QStringLiteral("insert into mesas_abertas (id, id_mesa, data, hora, valor, status, "
                           "numero_mesa) values (%1, %2, '%3', '1899-12-30 12:00:00', 0, %4, "
                           "'%5')")
                .arg(id)
                .arg(idMesa)
                .arg(data)
                .arg(status)
                .arg(Aspas(numero)));
    }

    // An item of opening `idMesa`; `origem` > 0 marks it as moved from that opening of
    // the table numbered `numeroOrig`.
    void Item(int id, int idMesa, double total, const QString& cancelado = QStringLiteral("N"),
        int origem = 0, const QString& numeroOrig = QString())
    {
        Sql(QStringLiteral("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, "
                           "preco_total, cancelado, id_mesa_origem, descricao, "
                           "numero_mesa_orig) values (%1, %2, 1, 1, %3, %3, '%4', %5, "
                           "'PRATO', '%6')")
                .arg(id)
                .arg(idMesa)
                .arg(total)
                .arg(cancelado)
                .arg(origem)
                .arg(Aspas(numeroOrig)));
    }

    void Gerador(const char* nome, int valor)
    {
        Sql(QStringLiteral("set generator %1 to %2").arg(QLatin1String(nome)).arg(valor));
    }

    int Inteiro(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << sql;
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields(0)->AsInteger();
    }

private:
    // The binary's database lacks the key since a test called SemChaveDosNumeros.
    static inline bool s_semChaveDosNumeros = false;
};
