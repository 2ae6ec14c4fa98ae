// A contacts module on this process's copy of the template database: the module's
// tables emptied, the connection and application name published as at start-up.
#pragma once

#include "data/uDMClientes.h"
#include "data/uLibrary.h"
#include "rtl/Dialogs.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"
#include "support/DialogosGravados.h"
#include "support/ScriptedDialogs.h"

#include <QVariant>
#include <memory>

class ClientesTest : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        FormatSettings = TFormatSettings::PtBR();
        m_conexaoAnterior = gConexao;
        m_nomeAppAnterior = gNomeApp;
        m_perfilAnterior = gIDPerfil;
        gConexao = Connection();
        gNomeApp = QStringLiteral("PELKTESTE");
        for (const char* tabela :
            { "contato", "contato_adc", "endereco", "cod_uf_ibge", "cod_mun_ibge", "funcionario",
                "usuarios", "usuarios_perfil", "usuarios_itens", "usuarios_permissoes" })
            Connection()->ExecuteDirect(
                QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        m_dm = std::make_unique<TDmClientes>();
    }

    void TearDown() override
    {
        m_dm.reset();
        gConexao = m_conexaoAnterior;
        gNomeApp = m_nomeAppAnterior;
        gIDPerfil = m_perfilAnterior;
        FormatSettings = TFormatSettings::PtBR();
        TemplateDatabaseTest::TearDown();
    }

    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant Le(const QString& sql)
    {
        TSQLQuery q;
        q.SetSQLConnection(Connection());
        q.SQL() << sql;
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
    }
    int Conta(const QString& sql) { return Le(QStringLiteral("select count(*) ") + sql).toInt(); }
    void Executa(const QString& sql) { Connection()->ExecuteDirect(sql); }

    TDmClientes& Dm() { return *m_dm; }

private:
    std::unique_ptr<TDmClientes> m_dm;
    TSQLConnection* m_conexaoAnterior = nullptr;
    QString m_nomeAppAnterior;
    int m_perfilAnterior = 0;
};
