// The Sintegra file through the Sintegra component: each feeder walks the rows of its
// database procedure and hands one record object per row to the component's list for
// that record type; the component lays the file out and writes it.
#include "data/uDmAuxiliar.h"
#include "data/uDmTrevolo.h"
#include "data/uLibrary.h"
#include "fiscal/uAliquotaTrib.h"
#include "fiscal/uDmAcBr.h"
#include "tax/uItensECFPeriodo.h"
#include "tax/uRegistroFixo.h"
#include "tax/uResumoSintegra.h"

#include <QSet>

namespace {

TACBrSintegra* Componente()
{
    return DmAcBr->ACBrSintegra1.get();
}

// The columns of the current row of a source dataset.
class TLinhaFonte {
public:
    explicit TLinhaFonte(TDataSet* ds)
        : m_ds(ds)
    {
    }
    QString Texto(const char* coluna) const { return Campo(coluna)->AsString(); }
    TDateTime Data(const char* coluna) const { return Campo(coluna)->AsDateTime(); }
    int Inteiro(const char* coluna) const { return Campo(coluna)->AsInteger(); }
    double Valor(const char* coluna) const { return Campo(coluna)->AsFloat(); }

private:
    TField* Campo(const char* coluna) const { return m_ds->FieldByName(QLatin1String(coluna)); }
    TDataSet* m_ds;
};

// Every row of an opened source, first to last.
template <class F> void ParaCadaLinha(TDataSet* ds, F&& f)
{
    const TLinhaFonte linha(ds);
    for (ds->First(); !ds->Eof(); ds->Next())
        f(linha);
}

// After a day's opener said no: when the read itself failed (the opener has shown the
// error and left its dataset closed), the generation stops here. A file without that
// day's records would look complete to whoever receives it.
void ConfereLeitura(TClientDataSet* fonte)
{
    if (!fonte->Active())
        Abort();
}

// The product record of a 54, 60D or 74 row, for the period of record 10.
void AdicionaRegistro75(
    const QString& codigo, double aliquota, const QString& descricao, const QString& unidade)
{
    TACBrSintegra* s = Componente();
    auto* r = new TRegistro75();
    r->SetCodigo(codigo);
    r->SetAliquotaICMS(aliquota);
    r->SetDataInicial(s->Registro10()->DataInicial());
    r->SetDataFinal(s->Registro10()->DataFinal());
    r->SetDescricao(descricao);
    r->SetUnidade(unidade);
    s->Registros75()->Add(r);
}

// The sub-records of the reduction m (the current 60M source row): its day and printer,
// the row's values.
void Adiciona60D(const TLinhaFonte& m, const TLinha60D& l)
{
    auto* r = new TRegistro60D();
    r->SetEmissao(m.Data("EMISSAO"));
    r->SetNumSerie(m.Texto("NUMSERIE"));
    r->SetCodigo(l.Codigo);
    r->SetQuantidade(l.Quantidade);
    r->SetValor(l.Valor);
    r->SetBaseDeCalculo(l.BaseDeCalculo);
    r->SetStAliquota(l.StAliquota);
    r->SetValorIcms(l.ValorIcms);
    Componente()->Registros60D()->Add(r);
    AdicionaRegistro75(r->Codigo(), l.PercIcms, l.Descricao, l.Unidade);
}

void Adiciona60I(const TLinhaFonte& m, const TLinha60I& l)
{
    auto* r = new TRegistro60I();
    r->SetEmissao(m.Data("EMISSAO"));
    r->SetNumSerie(m.Texto("NUMSERIE"));
    r->SetModeloDoc(m.Texto("MODELODOC"));
    r->SetCupom(l.Cupom);
    r->SetItem(l.Item);
    r->SetCodigo(l.Codigo);
    r->SetQuantidade(l.Quantidade);
    r->SetValor(l.Valor);
    r->SetBaseDeCalculo(l.BaseDeCalculo);
    r->SetStAliquota(l.StAliquota);
    r->SetValorIcms(l.ValorIcms);
    Componente()->Registros60I()->Add(r);
}

void Adiciona60R(const QString& mesAno, const QString& codigo, double quantidade, double valor,
    double base, const QString& stAliquota)
{
    auto* r = new TRegistro60R();
    r->SetMesAno(mesAno);
    r->SetCodigo(codigo);
    r->SetQtd(quantidade);
    r->SetValor(valor);
    r->SetBaseDeCalculo(base);
    r->SetAliquota(stAliquota);
    Componente()->Registros60R()->Add(r);
}

// The product rows of a day's coupons of one printer through the day's procedure; false
// when there are none or the read failed (its error shown, and the generation stopped).
bool LeProdutosDoDia(TDateTime dia, const QString& numSerie, QList<TLinha60D>& linhas)
{
    if (!DmAuxiliar->AbreDadosRegistro60D(dia, numSerie)) {
        ConfereLeitura(DmAuxiliar->CdsRegAuxiliar1.get());
        return false;
    }
    ParaCadaLinha(DmAuxiliar->CdsRegAuxiliar1.get(), [&](const TLinhaFonte& l) {
        TLinha60D linha;
        linha.Codigo = l.Texto("CODIGO");
        linha.Quantidade = l.Valor("QUANTIDADE");
        linha.Valor = l.Valor("VALOR");
        linha.BaseDeCalculo = l.Valor("BASEDECALCULO");
        linha.StAliquota = l.Texto("STALIQUOTA");
        linha.ValorIcms = l.Valor("VALORICMS");
        linha.PercIcms = l.Valor("PERC_ICMS");
        linha.Descricao = l.Texto("DESCRICAO");
        linha.Unidade = l.Texto("UNIDADE");
        linhas.append(std::move(linha));
    });
    return true;
}

} // namespace

namespace {
constexpr int kDigitosFax = 10;
} // namespace

void TDmTrevolo::GerarRegistro10(TDateTime pDatai, TDateTime pDataf, const QString& pConvenio,
    const QString& pNatureza, const QString& pFinalidade)
{
    const TLinhaFonte e(CdsEmpresa.get());
    TRegistro10* r = Componente()->Registro10();
    r->SetCNPJ(SomenteNumeros(e.Texto("CNPJ_CPF")));
    r->SetInscricao(SomenteNumeros(e.Texto("INSCRICAO_RG")));
    r->SetRazaoSocial(TextoSintegra(e.Texto("RAZAO_SOCIAL")));
    r->SetCidade(TextoSintegra(e.Texto("CIDADE")));
    r->SetEstado(TextoSintegra(e.Texto("UF")));
    // The fax field holds 10 digits: the company's fax, or its phone when the fax is
    // missing or too long; a mobile's 11 digits leave the field empty rather than the
    // month without its file.
    QString fax;
    for (const char* coluna : { "TELEFAX", "TELEFONE" }) {
        const QString digitos = SomenteNumeros(e.Texto(coluna));
        if (!digitos.isEmpty() && digitos.size() <= kDigitosFax) {
            fax = digitos;
            break;
        }
    }
    r->SetTelefone(fax);
    r->SetDataInicial(pDatai);
    r->SetDataFinal(pDataf);
    r->SetCodigoConvenio(pConvenio);
    r->SetNaturezaInformacoes(pNatureza);
    r->SetFinalidadeArquivo(pFinalidade);
}

void TDmTrevolo::GerarRegistro11()
{
    const TLinhaFonte e(CdsEmpresa.get());
    TRegistro11* r = Componente()->Registro11();
    r->SetEndereco(TextoSintegra(e.Texto("ENDERECO")));
    r->SetNumero(SomenteNumeros(e.Texto("NUMERO")));
    r->SetBairro(TextoSintegra(e.Texto("BAIRRO")));
    r->SetCep(e.Texto("CEP"));
    r->SetResponsavel(TextoSintegra(e.Texto("CONTATO")));
    r->SetTelefone(e.Texto("TELEFONE"));
}

void TDmTrevolo::GerarRegistro50(TDateTime pDatai, TDateTime pDataf)
{
    Dados_Empresa(gIDEmpresa);
    const QString ufEmpresa = CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString();
    if (!DmAuxiliar->AbreDadosRegistro50(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro50();
        r->SetCPFCNPJ(l.Texto("cpfcnpj"));
        r->SetInscricao(l.Texto("inscricao"));
        r->SetDataDocumento(l.Data("datadocumento"));
        const QString uf = l.Texto("uf");
        r->SetUF(uf.trimmed().isEmpty() ? ufEmpresa : uf);
        r->SetModelo(l.Texto("modelo"));
        r->SetSerie(l.Texto("serie"));
        r->SetNumero(l.Texto("numero"));
        r->SetCfop(l.Texto("cfop"));
        r->SetEmissorDocumento(l.Texto("emissordocumento"));
        r->SetValorContabil(l.Valor("valorcontabil"));
        r->SetBasedeCalculo(l.Valor("basedecalculo"));
        r->SetIcms(l.Valor("icms"));
        r->SetIsentas(l.Valor("isentas"));
        r->SetOutras(l.Valor("outras"));
        r->SetAliquota(l.Valor("aliquota"));
        r->SetSituacao(l.Texto("situacao"));
        Componente()->Registros50()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro51(TDateTime pDatai, TDateTime pDataf)
{
    // A blank state is the company's, as in record 50: the layout has no blank state.
    Dados_Empresa(gIDEmpresa);
    const QString ufEmpresa = CdsEmpresa->FieldByName(QStringLiteral("UF"))->AsString();
    if (!DmAuxiliar->AbreDadosRegistro51(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro51();
        r->SetCPFCNPJ(l.Texto("CPFCNPJ"));
        r->SetInscricao(l.Texto("INSCRICAO"));
        r->SetDataDocumento(l.Data("DATADOCUMENTO"));
        const QString uf = l.Texto("UF");
        r->SetEstado(uf.trimmed().isEmpty() ? ufEmpresa : uf);
        r->SetSerie(l.Texto("SERIE"));
        r->SetDocumento(l.Texto("NUMERO"));
        r->SetCfop(l.Texto("CFOP"));
        r->SetValorContabil(l.Valor("VALORCONTABIL"));
        r->SetValorIpi(l.Valor("VALORIPI"));
        r->SetValorIsentas(l.Valor("ISENTAS"));
        r->SetValorOutras(l.Valor("OUTRAS"));
        r->SetSituacao(l.Texto("SITUACAO"));
        Componente()->Registros51()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro53(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro53(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro53();
        r->SetCPFCNPJ(l.Texto("CPFCNPJ"));
        r->SetInscricao(l.Texto("INSCRICAO"));
        r->SetDataDocumento(l.Data("DATADOCUMENTO"));
        r->SetEstado(l.Texto("UF"));
        r->SetModelo(l.Texto("MODELO"));
        r->SetSerie(l.Texto("SERIE"));
        r->SetDocumento(l.Texto("NUMERO"));
        r->SetCfop(l.Texto("CFOP"));
        r->SetEmitente(l.Texto("EMISSORDOCUMENTO"));
        r->SetBaseST(l.Valor("BASEDECALCULOST"));
        r->SetIcmsRetido(l.Valor("ICMSST"));
        r->SetDespesas(l.Valor("OUTRAS_DESP"));
        r->SetSituacao(l.Texto("SITUACAO"));
        Componente()->Registros53()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro54(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro54(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro54();
        r->SetCPFCNPJ(l.Texto("CPFCNPJ"));
        r->SetModelo(l.Texto("MODELO"));
        r->SetSerie(l.Texto("SERIE"));
        r->SetNumero(l.Texto("NUMERO"));
        r->SetCFOP(l.Texto("CFOP"));
        r->SetCST(l.Texto("CST"));
        r->SetNumeroItem(l.Inteiro("NUMEROITEM"));
        r->SetCodigo(l.Texto("CODIGO"));
        r->SetDescricao(l.Texto("DESCRICAO"));
        r->SetQuantidade(l.Valor("QUANTIDADE"));
        r->SetValor(l.Valor("VALOR"));
        r->SetValorDescontoDespesa(l.Valor("VALORDESCONTO"));
        r->SetBasedeCalculo(l.Valor("BASEDECALCULO"));
        r->SetBaseST(l.Valor("BASEST"));
        r->SetValorIpi(l.Valor("VALORIPI"));
        r->SetAliquota(l.Valor("ALIQUOTA"));
        Componente()->Registros54()->Add(r);
        AdicionaRegistro75(r->Codigo(), r->Aliquota(), l.Texto("DESCRICAO"), l.Texto("UNIDADE"));
    });
}

void TDmTrevolo::GerarRegistro60M(
    TDateTime pDatai, TDateTime pDataf, bool p60d, bool p60i, bool p60r)
{
    // The totalisers of each reduction and the items of each day are read with the same
    // statements hundreds of times over: they stay prepared for the whole walk, which
    // runs to its end without waiting for anyone.
    const TSQLConnection::TKeepPrepared preparados(gConexao);
    if (!DmAuxiliar->AbreDadosRegistro60M(pDatai, pDataf))
        return;
    TDataSet* reducoes = DmAuxiliar->CdsRegistros.get();
    ParaCadaLinha(reducoes, [&](const TLinhaFonte& l) {
        auto* r = new TRegistro60M();
        r->SetEmissao(l.Data("EMISSAO"));
        r->SetNumSerie(l.Texto("NUMSERIE"));
        r->SetNumOrdem(l.Inteiro("NUMORDEM"));
        r->SetModeloDoc(l.Texto("MODELODOC"));
        r->SetCooInicial(l.Inteiro("COOINICIAL"));
        r->SetCooFinal(l.Inteiro("COOFINAL"));
        r->SetCRZ(l.Inteiro("CRZ"));
        r->SetCRO(l.Inteiro("CRO"));
        r->SetVendaBruta(l.Valor("VENDABRUTA"));
        r->SetValorGT(l.Valor("VALORGT"));
        Componente()->Registros60M()->Add(r);
        GerarRegistro60A(l.Inteiro("CD_REGISTRO60M"));
    });
    if (!p60d && !p60i && !p60r)
        return;

    // The period's coupon items are read once, day by day, and the rows of each
    // reduction taken from them; whatever they cannot give exactly comes from the day's
    // procedure, as it would without them.
    TItensECFPeriodo itens(pDatai, pDataf);
    // A second reduction of the same day and printer covers the same coupons: they are
    // listed once.
    QSet<QString> dias;
    // 60R is a monthly summary of the coupons of the reductions in that month: the 60D
    // rows of each reduction's day and printer, summed per month, product and tax
    // situation over every printer. A day without a reduction is in no month.
    TResumoMensal resumo;
    ParaCadaLinha(reducoes, [&](const TLinhaFonte& l) {
        const TDateTime emissao = l.Data("EMISSAO");
        const QString serie = l.Texto("NUMSERIE");
        const QString dia = QString::number(emissao.DatePart()) + u'|' + serie.trimmed();
        if (dias.contains(dia))
            return;
        dias.insert(dia);
        if (p60d || p60r) {
            const QList<TLinha60D>* linhas = itens.Itens60D(emissao, serie);
            QList<TLinha60D> doProcedimento;
            if (!linhas && LeProdutosDoDia(emissao, serie, doProcedimento))
                linhas = &doProcedimento;
            if (linhas) {
                for (const TLinha60D& linha : *linhas) {
                    if (p60d)
                        Adiciona60D(l, linha);
                    if (p60r)
                        resumo.Soma(emissao, linha.Codigo, linha.StAliquota, linha.Quantidade,
                            linha.Valor, linha.BaseDeCalculo);
                }
            }
        }
        if (p60i) {
            if (const QList<TLinha60I>* linhas = itens.Itens60I(emissao, serie))
                for (const TLinha60I& linha : *linhas)
                    Adiciona60I(l, linha);
            else
                GerarRegistro60I(emissao);
        }
    });
    for (const TResumoMensal::TLinha& m : resumo.Linhas())
        Adiciona60R(m.MesAno(), m.codigo, m.quantidade, m.valor, m.base, m.situacao);
}

void TDmTrevolo::GerarRegistro60A(int Cd_Reg60m)
{
    if (!DmAuxiliar->AbreDadosRegistro60A(Cd_Reg60m))
        return;
    const TLinhaFonte m(DmAuxiliar->CdsRegistros.get());
    ParaCadaLinha(DmAuxiliar->CdsRegAuxiliar.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro60A();
        r->SetEmissao(m.Data("EMISSAO"));
        r->SetNumSerie(m.Texto("NUMSERIE"));
        // A totaliser imported from an EFD file ("01T1800", "Can-T") is written in the
        // stored form the four-character field holds.
        r->SetStAliquota(AliquotaTribArmazenada(l.Texto("STALIQUOTA")));
        r->SetValor(l.Valor("VALOR"));
        Componente()->Registros60A()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro60D(TDateTime DtaEmis)
{
    // The coupons of the current reduction's printer only: on a day with two cash
    // registers each reduction gets its own.
    const TLinhaFonte m(DmAuxiliar->CdsRegistros.get());
    QList<TLinha60D> linhas;
    if (LeProdutosDoDia(DtaEmis, m.Texto("NUMSERIE"), linhas))
        for (const TLinha60D& linha : linhas)
            Adiciona60D(m, linha);
}

void TDmTrevolo::GerarRegistro60I(TDateTime DtaEmis)
{
    // The coupons of the current reduction's printer only: on a day with two cash
    // registers each reduction gets its own.
    const TLinhaFonte m(DmAuxiliar->CdsRegistros.get());
    if (!DmAuxiliar->AbreDadosRegistro60I(DtaEmis, m.Texto("NUMSERIE"))) {
        ConfereLeitura(DmAuxiliar->CdsRegAuxiliar1.get());
        return;
    }
    ParaCadaLinha(DmAuxiliar->CdsRegAuxiliar1.get(), [&](const TLinhaFonte& l) {
        TLinha60I linha;
        linha.Cupom = l.Inteiro("CUPOM");
        linha.Item = l.Inteiro("ITEM");
        linha.Codigo = l.Texto("CODIGO");
        linha.Quantidade = l.Valor("QUANTIDADE");
        linha.Valor = l.Valor("VALOR");
        linha.BaseDeCalculo = l.Valor("BASEDECALCULO");
        linha.StAliquota = l.Texto("STALIQUOTA");
        linha.ValorIcms = l.Valor("VALORICMS");
        Adiciona60I(m, linha);
    });
}

void TDmTrevolo::GerarRegistro60R(TDateTime pDatai, TDateTime pDataf, const QString& NumSerie)
{
    if (!DmAuxiliar->AbreDadosRegistro60R(pDatai, pDataf, NumSerie)) {
        ConfereLeitura(DmAuxiliar->CdsRegAuxiliar1.get());
        return;
    }
    ParaCadaLinha(DmAuxiliar->CdsRegAuxiliar1.get(), [&](const TLinhaFonte& l) {
        Adiciona60R(l.Texto("MESANO"), l.Texto("CODIGO"), l.Valor("QUANTIDADE"), l.Valor("VALOR"),
            l.Valor("BASEDECALCULO"), l.Texto("STALIQUOTA"));
    });
}

void TDmTrevolo::GerarRegistro61(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro61(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro61();
        r->SetEmissao(l.Data("EMISSAO"));
        r->SetModelo(l.Texto("MODELO"));
        r->SetSerie(l.Texto("SERIE"));
        r->SetSubSerie(l.Texto("SUBSERIE"));
        r->SetNumOrdemInicial(l.Inteiro("NUMORDEMINICIAL"));
        r->SetNumOrdemFinal(l.Inteiro("NUMORDEMFINAL"));
        r->SetValor(l.Valor("VALOR"));
        r->SetBaseDeCalculo(l.Valor("BASEDECALCULO"));
        r->SetValorIcms(l.Valor("VALORICMS"));
        r->SetIsentas(l.Valor("ISENTAS"));
        r->SetOutras(l.Valor("OUTRAS"));
        r->SetAliquota(l.Valor("ALIQUOTA"));
        Componente()->Registros61()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro61R(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro61R(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro61R();
        r->SetMesAno(l.Texto("MESANO"));
        r->SetCodigo(l.Texto("CODIGO"));
        r->SetQtd(l.Valor("QTD"));
        r->SetValor(l.Valor("VALOR"));
        r->SetBaseDeCalculo(l.Valor("BASEDECALCULO"));
        r->SetAliquota(l.Valor("ALIQUOTA"));
        Componente()->Registros61R()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro70(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro70(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro70();
        r->SetCPFCNPJ(l.Texto("CPFCNPJ"));
        r->SetInscricao(l.Texto("INSCRICAO"));
        r->SetDataDocumento(l.Data("DATADOCUMENTO"));
        r->SetUF(l.Texto("UF"));
        r->SetModelo(l.Texto("MODELO"));
        r->SetSerie(l.Texto("SERIE"));
        r->SetSubSerie(l.Texto("SUBSERIE"));
        r->SetNumero(l.Texto("NUMERO"));
        r->SetCfop(l.Texto("CFOP"));
        r->SetValorContabil(l.Valor("VALORCONTABIL"));
        r->SetBasedeCalculo(l.Valor("BASEDECALCULO"));
        r->SetIcms(l.Valor("ICMS"));
        r->SetIsentas(l.Valor("ISENTAS"));
        r->SetOutras(l.Valor("OUTRAS"));
        r->SetCifFobOutros(l.Texto("CIFFOBOUTROS"));
        r->SetSituacao(l.Texto("SITUACAO"));
        Componente()->Registros70()->Add(r);
    });
}

// Each 71 describes the row it comes from: the procedure's columns of the same names.
void TDmTrevolo::GerarRegistro71(TDateTime pDatai, TDateTime pDataf)
{
    if (!DmAuxiliar->AbreDadosRegistro71(pDatai, pDataf))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        auto* r = new TRegistro71();
        r->SetCPFCNPJ(l.Texto("CPFCNPJ"));
        r->SetInscricao(l.Texto("INSCRICAO"));
        r->SetDataDocumento(l.Data("DATADOCUMENTO"));
        r->SetModelo(l.Texto("MODELO"));
        r->SetSerie(l.Texto("SERIE"));
        r->SetSubSerie(l.Texto("SUBSERIE"));
        r->SetNumero(l.Texto("NUMERO"));
        r->SetUF(l.Texto("UF"));
        r->SetUFNF(l.Texto("UFNF"));
        r->SetCPFCNPJNF(l.Texto("CPFCNPJNF"));
        r->SetInscricaoNF(l.Texto("INSCRICAONF"));
        r->SetDataNF(l.Data("DATANF"));
        r->SetModeloNF(l.Texto("MODELONF"));
        r->SetSerieNF(l.Texto("SERIENF"));
        r->SetNumeroNF(l.Texto("NUMERONF"));
        r->SetValorNF(l.Valor("VALORNF"));
        Componente()->Registros71()->Add(r);
    });
}

void TDmTrevolo::GerarRegistro74(TDateTime pDtInvent)
{
    if (!DmAuxiliar->AbreDadosRegistro74(pDtInvent))
        return;
    ParaCadaLinha(DmAuxiliar->CdsRegistros.get(), [&](const TLinhaFonte& l) {
        if (l.Valor("QUANTIDADE") <= 0)
            return;
        auto* r = new TRegistro74();
        r->SetData(l.Data("DATA"));
        r->SetCodigo(l.Texto("CODIGO"));
        r->SetQuantidade(l.Valor("QUANTIDADE"));
        r->SetValorProduto(l.Valor("VALORPRODUTO"));
        r->SetCodigoPosse(l.Texto("CODIGOPOSSE"));
        r->SetCNPJPossuidor(l.Texto("CNPJPOSSUIDOR"));
        r->SetInscricaoPossuidor(l.Texto("INSCRICAOPOSSUIDOR"));
        r->SetUFPossuidor(l.Texto("UFPOSSUIDOR"));
        Componente()->Registros74()->Add(r);
        AdicionaRegistro75(
            r->Codigo(), l.Valor("ALIQUOTA"), l.Texto("DESCRICAO"), l.Texto("UNIDADE"));
    });
}
