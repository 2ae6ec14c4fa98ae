// The pharmacy-benefit component: the file exchange with the benefit service's client
// program (activity test, the medicines an authorisation covers, the sale confirmation).
#include "sales/unitVidaLink.h"

#include "rtl/Dialogs.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/TextoWin1252.h"
#include "rtl/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QString kAtividade = QStringLiteral("TesteDeAtividade.txt");
const QString kConsulta = QStringLiteral("Consulta.txt");
const QString kVenda = QStringLiteral("Venda.txt");
const QString kSemResposta = QStringLiteral("Sem resposta do servidor VIDALINK");
const QChar kQuebra = u'\r';

// One copy for every component, as the service's client program sees one exchange at
// a time: the sequence and authorisation of the exchange, the last answer's message,
// whether an answer is still awaited, and the scratch list of the receipt.
QString sSequencia;
QString sAutorizacao;
QString sMensagem;
bool sAguardando = false;
QStringList sLista;
// The authorisation a sale confirmation carries, which its answer must repeat.
QString sAutorizacaoVenda;
// An answer was found still being written during the current wait.
bool sIncompleta = false;
// The consultation answer as the last look found it (see LeRetorno).
QByteArray sRespostaVista;

// The width of an answer's first line: sequence, function, code, message, authorisation,
// CNPJ, plan, member code, member name and kind of authorisation.
constexpr int kTamanhoCabecalho = 153;

// The lines of a text, broken at CR LF, CR or LF; a final break ends the last line.
QStringList Linhas(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList linhas = t.split(u'\n');
    if (!linhas.isEmpty() && linhas.constLast().isEmpty())
        linhas.removeLast();
    return linhas;
}

// What makes an answer no text of the code page the service writes in: a control
// character or a byte Windows-1252 leaves undefined (neither is printed on a receipt),
// or a text written in UTF-8. The lines are the answer's bytes one for one.
QString DefeitoDeTexto(const QStringList& linhas)
{
    bool utf8 = false;
    for (int i = 0; i < linhas.size(); ++i) {
        const TDefeitoWin1252 defeito = DefeitoWin1252(ToWin1252(linhas.at(i)));
        if (defeito.tipo == TDefeitoWin1252::TTipo::Byte)
            return QStringLiteral("a linha %1 traz o byte %2 na posição %3, que não é texto "
                                  "em Windows-1252.")
                .arg(i + 1)
                .arg(QStringLiteral("0x%1").arg(int(defeito.byte), 2, 16, QLatin1Char('0')))
                .arg(defeito.posicao);
        utf8 = utf8 || bool(defeito);
    }
    if (utf8)
        return QStringLiteral("o arquivo está gravado em UTF-8, e não em Windows-1252.");
    return QString();
}

QByteArray Bytes(const QStringList& linhas)
{
    QByteArray bytes;
    for (const QString& linha : linhas)
        bytes += ToWin1252(linha) + "\r\n";
    return bytes;
}

// A Windows folder of the service ("C:\PDV01\ENVIO") from the root of this machine.
QString PastaLocal(const QString& pasta)
{
    QString p = pasta;
    if (p.size() >= 2 && p.at(1) == u':' && p.at(0).isLetter())
        p = p.mid(2);
    p.replace(u'\\', u'/');
    if (!QDir::isAbsolutePath(p))
        p = ExeDir() + p;
    return QDir::cleanPath(p);
}

} // namespace

TPBMVidaLink::TPBMVidaLink()
    : m_pastaEnvio(QStringLiteral("C:\\PDV01\\ENVIO"))
    , m_pastaResposta(QStringLiteral("C:\\PDV01\\RESPOSTA"))
    , m_solicitacao(std::make_unique<TSolicitacao>())
{
}

TPBMVidaLink::~TPBMVidaLink() = default;

QString TPBMVidaLink::AlinhaString(
    const QString& texto, int tamanho, const QString& numerico, QChar preenche, const QString& lado)
{
    const QString l = lado.toUpper();
    if (l != QStringLiteral("E") && l != QStringLiteral("D")) {
        ShowMessage(QStringLiteral("Problemas na funcao AlinhaString"));
        return QString();
    }
    QString t = Trim(texto);
    if (numerico == QStringLiteral("S"))
        t.remove(u'.').remove(u',');
    if (t.size() > tamanho)
        return t.left(tamanho).toUpper();
    const QString enche = ReplicaString(QString(preenche), tamanho - static_cast<int>(t.size()));
    return l == QStringLiteral("D") ? enche + t : t + enche;
}

QString TPBMVidaLink::ReplicaString(const QString& texto, int vezes)
{
    return vezes > 0 ? texto.repeated(vezes) : QString();
}

QString TPBMVidaLink::ExtraiDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digitos += c;
    return digitos;
}

double TPBMVidaLink::ConverteValor(const QString& texto)
{
    qint64 valor = 0;
    if (!TryStrToInt64(Trim(texto), valor))
        return 0;
    return static_cast<double>(valor) / 100.0;
}

QString TPBMVidaLink::TrocaCaracter(const QString& texto, QChar de, QChar para)
{
    return QString(texto).replace(de, para);
}

QString TPBMVidaLink::Arquivo(const QString& pasta, const QString& nome) const
{
    return QDir::toNativeSeparators(PastaLocal(pasta) + u'/' + nome);
}

QString TPBMVidaLink::ArquivoRetorno(TRetorno tipo) const
{
    switch (tipo) {
    case TRetorno::Atividade:
        return Arquivo(m_pastaResposta, kAtividade);
    case TRetorno::Consulta:
        return Arquivo(m_pastaResposta, kConsulta);
    case TRetorno::Venda:
        break;
    }
    return Arquivo(m_pastaResposta, kVenda);
}

bool TPBMVidaLink::GravaArquivo(const QString& nome, const QStringList& linhas, QString& erro) const
{
    // Written under a temporary name and renamed whole: the manager polls the folder and
    // must never take a request that is still empty or half-written.
    try {
        GravaArquivoInteiro(nome, Bytes(linhas));
    } catch (const EInOutError& e) {
        erro = e.Message();
        return false;
    }
    return true;
}

bool TPBMVidaLink::ApagaArquivosRetorno()
{
    for (const QString& nome : { kConsulta, kAtividade, kVenda }) {
        const QString caminho = Arquivo(m_pastaResposta, nome);
        if (!QFileInfo::exists(caminho))
            continue;
        if (!QFile::remove(caminho)) {
            ShowMessage(QStringLiteral("Problemas ao excluir o arquivo: ") + kQuebra + caminho);
            return false;
        }
    }
    return true;
}

bool TPBMVidaLink::EnviaTesteAtividade()
{
    sSequencia = QStringLiteral("%1").arg(
        QRandomGenerator::global()->bounded(9999), 4, 10, QLatin1Char('0'));
    QString erro;
    if (GravaArquivo(
            Arquivo(m_pastaEnvio, kAtividade), { sSequencia + QStringLiteral("11") }, erro))
        return true;
    ShowMessage(QStringLiteral("Problemas na consulta de atividade do SERVIDOR VIDALINK.") + kQuebra
        + kQuebra + QStringLiteral("Erro: ") + kQuebra + erro.toUpper() + kQuebra);
    return false;
}

bool TPBMVidaLink::EnviaConsulta()
{
    QString erro;
    if (GravaArquivo(Arquivo(m_pastaEnvio, kConsulta),
            { sSequencia + QStringLiteral("12") + sAutorizacao }, erro))
        return true;
    ShowMessage(QStringLiteral("Problemas na geração de consulta aos itens.") + kQuebra + kQuebra
        + QStringLiteral("Erro: ") + kQuebra + erro.toUpper() + kQuebra);
    return false;
}

bool TPBMVidaLink::AbreArquivoRetorno(const QString& nome, QByteArray& bytes)
{
    if (!FileExists(nome))
        return false;
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Problemas na leitura do arquivo.") + kQuebra + kQuebra
            + arquivo.errorString().toUpper());
        return false;
    }
    bytes = arquivo.readAll();
    return true;
}

void TPBMVidaLink::FechaArquivoRetorno()
{
    // The answer is read whole when it is opened; nothing is left to release, and the
    // answer stays where the service wrote it until the next exchange cleans the folder.
}

QString TPBMVidaLink::LeLinhaRetorno(const QStringList& linhas, int indice) const
{
    return indice < linhas.size() ? linhas.at(indice) : QString();
}

QString TPBMVidaLink::DefeitoDaVenda(const QStringList& linhas) const
{
    const QString primeira = LeLinhaRetorno(linhas, 0);
    if (primeira.size() != kTamanhoCabecalho)
        return QStringLiteral("a linha 1 tem %1 caracteres, e o leiaute pede %2.")
            .arg(primeira.size())
            .arg(kTamanhoCabecalho);
    if (primeira.mid(4, 2) != QStringLiteral("13"))
        return QStringLiteral("a linha 1 traz a função \"%1\", e a da venda é 13.")
            .arg(primeira.mid(4, 2));
    const QString cnpj = primeira.mid(60, 14);
    if (ExtraiDigitos(cnpj) != cnpj)
        return QStringLiteral("a linha 1 traz o CNPJ \"%1\", que não é um número.").arg(cnpj);
    if (primeira.mid(6, 2) != QStringLiteral("OK"))
        return QString(); // the service's refusal, read as such
    // The confirmation is of the sale sent: another authorisation's, or one whose number
    // was lost on the way, confirms nothing of it.
    const QString autorizacao = Trim(primeira.mid(48, 12));
    if (autorizacao.isEmpty() || autorizacao != sAutorizacaoVenda)
        return QStringLiteral("a linha 1 traz a autorização \"%1\", e a vendida é %2.")
            .arg(autorizacao, sAutorizacaoVenda);
    // The receipt is printed with the coupon: each of its lines ends in "@", so one cut
    // short or written with another separator is not taken for a whole receipt.
    const QString comprovante = LeLinhaRetorno(linhas, 1);
    if (Trim(comprovante).isEmpty())
        return QStringLiteral("a linha 2 (o comprovante) está vazia.");
    if (!comprovante.endsWith(u'@'))
        return QStringLiteral("a linha 2 (o comprovante) não termina em @: está cortada ou usa "
                              "outro separador.");
    for (int i = 2; i < linhas.size(); ++i)
        if (!Trim(linhas.at(i)).isEmpty())
            return QStringLiteral("a linha %1 não pertence à resposta da venda.").arg(i + 1);
    return QString();
}

bool TPBMVidaLink::LeRetorno(TRetorno tipo)
{
    Sleep(1000);
    QByteArray bytes;
    if (!AbreArquivoRetorno(ArquivoRetorno(tipo), bytes))
        return false; // not there yet: the caller goes on waiting
    // The service may still be writing it: an answer is read once its last line is ended.
    if (!bytes.endsWith('\n') && !bytes.endsWith('\r')) {
        sIncompleta = true;
        return false;
    }
    // The consultation answer has no closing line, and the service may write it a line
    // at a time: it is read once two looks a pause apart find it the same.
    if (tipo == TRetorno::Consulta && bytes != sRespostaVista) {
        sRespostaVista = bytes;
        return false;
    }
    const QStringList linhas = Linhas(FromWin1252(bytes));
    const QString primeira = LeLinhaRetorno(linhas, 0);
    const bool venda = tipo == TRetorno::Venda;
    if (!venda)
        FechaArquivoRetorno();

    // A damaged answer is refused whole, naming what is wrong; nothing of it is kept.
    const bool sequencia = primeira.left(4) == sSequencia;
    QString defeito = DefeitoDeTexto(linhas);
    if (defeito.isEmpty() && sequencia && venda)
        defeito = DefeitoDaVenda(linhas);
    if (!defeito.isEmpty()) {
        sMensagem = RespostaInvalida(tipo) + defeito;
        sAguardando = false;
        return false;
    }

    bool aceito = false;
    if (!sequencia) {
        sMensagem = QStringLiteral("Numero de seqüência da consulta inválida !");
        ShowMessage(sMensagem);
    } else if (primeira.mid(6, 2) != QStringLiteral("OK")) {
        sMensagem = primeira.mid(8, 40);
    } else {
        aceito = true;
        if (venda)
            sMensagem = LeLinhaRetorno(linhas, 1);
    }

    if (venda) {
        FechaArquivoRetorno();
        Sleep(500);
        sLista = linhas;
        const QString copia = ExePath(QStringLiteral("VDLinkCupom.txt"));
        const QString copia2 = ExePath(QStringLiteral("VDLinkCupom2.txt"));
        QString erro;
        GravaArquivo(copia, sLista, erro);
        QStringList& comprovante = m_solicitacao->ComprovanteVinculado();
        if (aceito) {
            // The receipt's lines come on one line, each ended by "@".
            sLista = Linhas(TrocaCaracter(LeLinhaRetorno(linhas, 1), u'@', kQuebra));
            GravaArquivo(copia2, sLista, erro);
            comprovante.clear();
            QFile arquivo(copia2);
            comprovante = arquivo.open(QIODevice::ReadOnly) ? Linhas(FromWin1252(arquivo.readAll()))
                                                            : sLista;
            arquivo.close();
        } else if (sequencia) {
            comprovante = sLista; // the service's refusal, kept whole
        }
        DeleteFile(copia);
        DeleteFile(copia2);
        Sleep(500);
    }

    sAguardando = false;
    return aceito;
}

QString TPBMVidaLink::RespostaInvalida(TRetorno tipo)
{
    switch (tipo) {
    case TRetorno::Atividade:
        return QStringLiteral("Resposta do teste de atividade VIDALINK inválida: ");
    case TRetorno::Consulta:
        return QStringLiteral("Resposta da consulta VIDALINK inválida: ");
    case TRetorno::Venda:
        break;
    }
    return QStringLiteral("Resposta da venda VIDALINK inválida: ");
}

bool TPBMVidaLink::AguardaRetorno(TRetorno tipo)
{
    sAguardando = true;
    sIncompleta = false;
    sRespostaVista.clear();
    bool aceito = false;
    for (int voltas = 0; sAguardando; ++voltas) {
        if (voltas >= m_tempoEspera) {
            sAguardando = false;
            sMensagem = sIncompleta ? RespostaInvalida(tipo)
                    + QStringLiteral("o arquivo termina no meio de uma linha (incompleto).")
                                    : kSemResposta;
            return false;
        }
        aceito = LeRetorno(tipo);
    }
    return aceito;
}

bool TPBMVidaLink::CarregaRetornoConsulta()
{
    QByteArray bytes;
    if (!AbreArquivoRetorno(Arquivo(m_pastaResposta, kConsulta), bytes))
        return false;
    const QStringList linhas = Linhas(FromWin1252(bytes));
    const QString primeira = LeLinhaRetorno(linhas, 0);
    if (primeira.left(4) != sSequencia) {
        ShowMessage(QStringLiteral("Numero de seqüência da consulta inválida !"));
        return false;
    }
    if (primeira.mid(6, 2) != QStringLiteral("OK")) {
        ShowMessage(primeira.mid(8, 40));
        return false;
    }
    // The answer is about the authorisation asked for: a number damaged on the way, or
    // another authorisation's answer, would be stored on the sale and its medicines sold
    // under it.
    if (primeira.mid(48, 12) != sAutorizacao) {
        ShowMessage(QStringLiteral("Resposta da consulta VIDALINK inválida: a linha 1 traz a "
                                   "autorização \"%1\", e a consultada é %2.")
                        .arg(primeira.mid(48, 12), sAutorizacao));
        m_solicitacao->Clear();
        return false;
    }

    // Every medicine line is read whole or the answer is refused: a price cut short or
    // carrying letters would otherwise become a price of zero on the sale.
    static const QRegularExpression kMedicamento(QStringLiteral("^[0-9]{13}[0-9]{2}[0-9]{52}$"));
    for (int i = 1; i < linhas.size(); ++i) {
        const QString linha = Trim(linhas.at(i));
        if (linha.isEmpty() || kMedicamento.match(linha).hasMatch())
            continue;
        ShowMessage(QStringLiteral("Resposta da consulta VIDALINK inválida: a linha %1 não é um "
                                   "medicamento (\"%2\").")
                        .arg(i + 1)
                        .arg(linha.left(67)));
        m_solicitacao->Clear();
        return false;
    }

    TSolicitacao* s = m_solicitacao.get();
    s->Clear();
    s->SetSequencia(primeira.mid(0, 4));
    s->SetId_Funcao(primeira.mid(4, 2));
    s->SetCod_Rdsposta(primeira.mid(6, 2));
    s->SetMensagem(primeira.mid(8, 40));
    s->SetAutorizacao(primeira.mid(48, 12));
    s->SetNSU_Autorizacao(QString());
    s->SetCNPJ(primeira.mid(60, 14));
    s->SetPlano_Convenio(primeira.mid(74, 8));
    s->SetCod_Conveniado(primeira.mid(82, 30));
    s->SetNome_Conveniado(primeira.mid(112, 40));
    s->SetTipo_Autorizacao(primeira.mid(152, 1));

    const auto valor = [](const QString& linha, int inicio, int tamanho) {
        return Currency::FromDouble(ConverteValor(linha.mid(inicio - 1, tamanho)));
    };
    for (int i = 1; i < linhas.size(); ++i) {
        const QString linha = Trim(linhas.at(i));
        if (linha.isEmpty())
            continue;
        const int quantidade = StrToInt(linha.mid(13, 2));
        TMedicamentos* m = s->Add();
        m->SetEan(linha.mid(0, 13));
        m->SetQtd_Autorizada(quantidade);
        m->SetPreco_Medio(valor(linha, 16, 7));
        m->SetPreco_Venda(valor(linha, 23, 7));
        m->SetPreco_AVista(valor(linha, 30, 7));
        m->SetPreco_AReceber(valor(linha, 37, 7));
        m->SetValor_Subsidio(valor(linha, 44, 7));
        m->SetValor_Reembolso(valor(linha, 51, 7));
        m->SetPercentual_Repos(ConverteValor(linha.mid(57, 5)));
        m->SetPercentual_VidaLink(ConverteValor(linha.mid(62, 5)));
    }
    return true;
}

bool TPBMVidaLink::VerificaAutorizacao(const QString& nAutorizacao)
{
    QString autorizacao = nAutorizacao;
    if (autorizacao.isEmpty())
        InputQuery(QStringLiteral("Entre com o número da autorização"), QStringLiteral("NSU"),
            autorizacao);
    if (autorizacao.isEmpty()) {
        ShowMessage(QStringLiteral("Numero da autorização em branco..."));
        return false;
    }
    autorizacao = AlinhaString(autorizacao, 12, QStringLiteral("S"), u'0', QStringLiteral("D"));
    if (autorizacao.isEmpty() || ExtraiDigitos(autorizacao) != autorizacao) {
        ShowMessage(QStringLiteral("Número inválido !"));
        return false;
    }
    sAutorizacao = autorizacao;

    if (!ApagaArquivosRetorno()) {
        ShowMessage(QStringLiteral("Não é possível continuar !"));
        return false;
    }
    if (!EnviaTesteAtividade() || !AguardaRetorno(TRetorno::Atividade)) {
        ShowMessage(QStringLiteral("Servidor VIDALINK INATIVO !"));
        return false;
    }

    if (!ApagaArquivosRetorno()) {
        ShowMessage(QStringLiteral("Não é possível continuar !"));
        return false;
    }
    Sleep(1000);
    if (!EnviaConsulta())
        return false;
    if (!AguardaRetorno(TRetorno::Consulta)) {
        ShowMessage(
            QStringLiteral("Erro no retorno da consulta: ") + kQuebra + kQuebra + sMensagem);
        return false;
    }
    return CarregaRetornoConsulta();
}

bool TPBMVidaLink::ConfirmaVenda(
    const QString& nECF, const QString& nCupom, const QString& nAutorizacao)
{
    sSequencia = QStringLiteral("0001");
    sAutorizacaoVenda = Trim(nAutorizacao);
    const TSolicitacao* s = m_solicitacao.get();
    if (s->Count() == 0) {
        ShowMessage(QStringLiteral("Nenhum produto vendido !"));
        return false;
    }
    // The service takes two digits per quantity: one that does not fit would be sent
    // cut and sell a quantity nobody authorised.
    QStringList linhas { QStringLiteral("0001") + QStringLiteral("13")
        + AlinhaString(nECF, 4, QStringLiteral("S"), u'0', QStringLiteral("D"))
        + AlinhaString(nCupom, 6, QStringLiteral("S"), u'0', QStringLiteral("D")) + nAutorizacao };
    for (int i = 0; i < s->Count(); ++i) {
        const TMedicamentos* m = s->Items(i);
        const double quantidade = std::nearbyint(m->Qtd_Autorizada()); // halves to even
        if (!(quantidade >= 0 && quantidade <= 99)) {
            ShowMessage(QStringLiteral("Quantidade inválida para o EAN: ") + m->Ean());
            return false;
        }
        linhas << Trim(m->Ean())
                + QStringLiteral("%1").arg(static_cast<int>(quantidade), 2, 10, QLatin1Char('0'));
    }

    // The receipt of an earlier sale is never taken for this one's: it is loaded again
    // only from this sale's answer.
    m_solicitacao->ComprovanteVinculado().clear();
    if (!ApagaArquivosRetorno()) {
        ShowMessage(QStringLiteral("Não é possível continuar !"));
        return false;
    }
    QString erro;
    if (!GravaArquivo(Arquivo(m_pastaEnvio, kVenda), linhas, erro)) {
        ShowMessage(
            QStringLiteral("Problemas no retorno da venda !") + kQuebra + kQuebra + erro.toUpper());
        return false;
    }
    if (AguardaRetorno(TRetorno::Venda))
        return true;
    ShowMessage(QStringLiteral("Problemas no retorno da venda !") + kQuebra + kQuebra + sMensagem);
    return false;
}
