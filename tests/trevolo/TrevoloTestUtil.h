// The shared data module on this process's copy of the template database, in a
// temporary executable folder, with the fiscal components module it reads from.
#pragma once

#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uDmAcBr.h"
#include "rtl/SysUtils.h"
#include "support/ConsultaSql.h"
#include "support/DatabaseFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class DmTrevoloFixture : public TemplateDatabaseTest {
protected:
    void SetUp() override
    {
        TemplateDatabaseTest::SetUp();
        m_formato = FormatSettings;
        FormatSettings = TFormatSettings::PtBR();
        ASSERT_TRUE(m_exe.isValid());
        SetExeDir(m_exe.path());
        gConexao = Connection();
        gIDEmpresa = 0;
        m_acbr = std::make_unique<TDmAcBr>();
        DmAcBr = m_acbr.get();
    }

    void TearDown() override
    {
        DmTrevolo = nullptr;
        m_dm.reset();
        DmAcBr = nullptr;
        m_acbr.reset();
        gConexao = nullptr;
        gIDEmpresa = 0;
        SetExeDir(QString());
        FormatSettings = m_formato;
        TemplateDatabaseTest::TearDown();
    }

    // Creates the module (its create handler runs now).
    TDmTrevolo& Cria()
    {
        m_dm = std::make_unique<TDmTrevolo>();
        DmTrevolo = m_dm.get();
        return *m_dm;
    }

    // A file beside the executable, in Windows-1252.
    void Escreve(const QString& nome, const QString& texto)
    {
        QFile f(ExePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toLatin1());
    }

    std::unique_ptr<TDmTrevolo> m_dm;

private:
    QTemporaryDir m_exe;
    std::unique_ptr<TDmAcBr> m_acbr;
    TFormatSettings m_formato;
};
