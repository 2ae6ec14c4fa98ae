#include "AmbienteBench.h"

#include "data/uLibrary.h"
#include "rtl/SysUtils.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

void ModeloPadrao()
{
    if (qEnvironmentVariableIsEmpty("PELK_TEMPLATE_DB"))
        qputenv("PELK_TEMPLATE_DB",
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("../template/TEMPLATE.GDB"))
                .toUtf8());
}

std::unique_ptr<TSQLConnection> ConectaCopiaDoModelo()
{
    ModeloPadrao();
    return DatabaseFixture::Connect(DatabaseFixture::TemplateCopy());
}

QString CopiaPreenchida(const std::function<void(TSQLConnection*)>& preenche)
{
    ModeloPadrao();
    const QString file = DatabaseFixture::TemplateCopy();
    auto c = DatabaseFixture::Connect(file);
    preenche(c.get());
    c->Close();
    return file;
}

void GravaLojaMovimentada(TSQLConnection* conexao)
{
    conexao->ExecuteDirect(QStringLiteral("delete from empresa"));
    conexao->ExecuteDirect(QStringLiteral(
        "insert into empresa (id, razao_social, cidade, uf, cnpj_cpf, inscricao_rg) values "
        "(1, 'LOJA MOVIMENTADA', 'SAO PAULO', 'SP', '12345678000195', '123456789110')"));
}

TProgramaBench::TProgramaBench(std::unique_ptr<TSQLConnection> conexao)
    : m_conexao(std::move(conexao))
{
    FormatSettings = TFormatSettings::PtBR();
    SetExeDir(m_exe.path());
    gConexao = m_conexao.get();
}

TProgramaBench::~TProgramaBench()
{
    gConexao = nullptr;
    SetExeDir(QString());
}

TPostoBench::TPostoBench(const QString& banco)
    : m_conexao(DatabaseFixture::Connect(banco))
{
    FormatSettings = TFormatSettings::PtBR();
    gConexao = m_conexao.get();
    m_posto = std::make_unique<TDmPosto>();
}

TPostoBench::~TPostoBench()
{
    m_posto.reset();
    gConexao = nullptr;
}

int RodaBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
