// The Sintegra file component: validator version and optional records, the record
// objects the feeder fills and the writer of the file's 126-character lines.
#pragma once

#include "rtl/TDateTime.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

enum class TVersaoValidador { vv523, vv524 };

// A field of a record object: a getter of its name and a Set setter.
#define PELK_SINTEGRA_CAMPO(Tipo, Nome, Inicial)                                                   \
public:                                                                                            \
    Tipo Nome() const                                                                              \
    {                                                                                              \
        return m_##Nome;                                                                           \
    }                                                                                              \
    void Set##Nome(const Tipo& value)                                                              \
    {                                                                                              \
        m_##Nome = value;                                                                          \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Tipo m_##Nome = Inicial;

#define PELK_SINTEGRA_TEXTO(Nome) PELK_SINTEGRA_CAMPO(QString, Nome, QString())
#define PELK_SINTEGRA_DATA(Nome) PELK_SINTEGRA_CAMPO(TDateTime, Nome, TDateTime())
#define PELK_SINTEGRA_INTEIRO(Nome) PELK_SINTEGRA_CAMPO(int, Nome, 0)
#define PELK_SINTEGRA_VALOR(Nome) PELK_SINTEGRA_CAMPO(double, Nome, 0.0)

// The informant (10) and its address (11).
class TRegistro10 {
    PELK_SINTEGRA_TEXTO(CNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_TEXTO(RazaoSocial)
    PELK_SINTEGRA_TEXTO(Cidade)
    PELK_SINTEGRA_TEXTO(Estado)
    PELK_SINTEGRA_TEXTO(Telefone)
    PELK_SINTEGRA_DATA(DataInicial)
    PELK_SINTEGRA_DATA(DataFinal)
    PELK_SINTEGRA_TEXTO(CodigoConvenio)
    PELK_SINTEGRA_TEXTO(NaturezaInformacoes)
    PELK_SINTEGRA_TEXTO(FinalidadeArquivo)
};

class TRegistro11 {
    PELK_SINTEGRA_TEXTO(Endereco)
    PELK_SINTEGRA_TEXTO(Numero)
    PELK_SINTEGRA_TEXTO(Complemento)
    PELK_SINTEGRA_TEXTO(Bairro)
    PELK_SINTEGRA_TEXTO(Cep)
    PELK_SINTEGRA_TEXTO(Responsavel)
    PELK_SINTEGRA_TEXTO(Telefone)
};

// Invoices (50), their IPI (51), ICMS-ST (53) and items (54).
class TRegistro50 {
public:
    TRegistro50() = default;
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_DATA(DataDocumento)
    PELK_SINTEGRA_TEXTO(UF)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(Numero)
    PELK_SINTEGRA_TEXTO(Cfop)
    PELK_SINTEGRA_TEXTO(EmissorDocumento)
    PELK_SINTEGRA_VALOR(ValorContabil)
    PELK_SINTEGRA_VALOR(BasedeCalculo)
    PELK_SINTEGRA_VALOR(Icms)
    PELK_SINTEGRA_VALOR(Isentas)
    PELK_SINTEGRA_VALOR(Outras)
    PELK_SINTEGRA_VALOR(Aliquota)
    PELK_SINTEGRA_TEXTO(Situacao)
};

class TRegistro51 {
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_DATA(DataDocumento)
    PELK_SINTEGRA_TEXTO(Estado)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(Documento)
    PELK_SINTEGRA_TEXTO(Cfop)
    PELK_SINTEGRA_VALOR(ValorContabil)
    PELK_SINTEGRA_VALOR(ValorIpi)
    PELK_SINTEGRA_VALOR(ValorIsentas)
    PELK_SINTEGRA_VALOR(ValorOutras)
    PELK_SINTEGRA_TEXTO(Situacao)
};

class TRegistro53 {
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_DATA(DataDocumento)
    PELK_SINTEGRA_TEXTO(Estado)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(Documento)
    PELK_SINTEGRA_TEXTO(Cfop)
    PELK_SINTEGRA_TEXTO(Emitente)
    PELK_SINTEGRA_VALOR(BaseST)
    PELK_SINTEGRA_VALOR(IcmsRetido)
    PELK_SINTEGRA_VALOR(Despesas)
    PELK_SINTEGRA_TEXTO(Situacao)
};

class TRegistro54 {
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(Numero)
    PELK_SINTEGRA_TEXTO(CFOP)
    PELK_SINTEGRA_TEXTO(CST)
    PELK_SINTEGRA_INTEIRO(NumeroItem)
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_TEXTO(Descricao)
    PELK_SINTEGRA_VALOR(Quantidade)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(ValorDescontoDespesa)
    PELK_SINTEGRA_VALOR(BasedeCalculo)
    PELK_SINTEGRA_VALOR(BaseST)
    PELK_SINTEGRA_VALOR(ValorIpi)
    PELK_SINTEGRA_VALOR(Aliquota)
};

// The fiscal printer: Z reduction (60M), its totalisers (60A), the day's products (60D)
// and items (60I), and the month's products per printer (60R).
class TRegistro60M {
public:
    TRegistro60M() = default;
    PELK_SINTEGRA_DATA(Emissao)
    PELK_SINTEGRA_TEXTO(NumSerie)
    PELK_SINTEGRA_INTEIRO(NumOrdem)
    PELK_SINTEGRA_TEXTO(ModeloDoc)
    PELK_SINTEGRA_INTEIRO(CooInicial)
    PELK_SINTEGRA_INTEIRO(CooFinal)
    PELK_SINTEGRA_INTEIRO(CRZ)
    PELK_SINTEGRA_INTEIRO(CRO)
    PELK_SINTEGRA_VALOR(VendaBruta)
    PELK_SINTEGRA_VALOR(ValorGT)
};

class TRegistro60A {
    PELK_SINTEGRA_DATA(Emissao)
    PELK_SINTEGRA_TEXTO(NumSerie)
    PELK_SINTEGRA_TEXTO(StAliquota)
    PELK_SINTEGRA_VALOR(Valor)
};

class TRegistro60D {
    PELK_SINTEGRA_DATA(Emissao)
    PELK_SINTEGRA_TEXTO(NumSerie)
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_VALOR(Quantidade)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(BaseDeCalculo)
    PELK_SINTEGRA_TEXTO(StAliquota)
    PELK_SINTEGRA_VALOR(ValorIcms)
};

class TRegistro60I {
    PELK_SINTEGRA_DATA(Emissao)
    PELK_SINTEGRA_TEXTO(NumSerie)
    PELK_SINTEGRA_TEXTO(ModeloDoc)
    PELK_SINTEGRA_INTEIRO(Cupom)
    PELK_SINTEGRA_INTEIRO(Item)
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_VALOR(Quantidade)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(BaseDeCalculo)
    PELK_SINTEGRA_TEXTO(StAliquota)
    PELK_SINTEGRA_VALOR(ValorIcms)
};

class TRegistro60R {
    PELK_SINTEGRA_TEXTO(MesAno) // MMYYYY
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_VALOR(Qtd)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(BaseDeCalculo)
    PELK_SINTEGRA_TEXTO(Aliquota)
};

// Model-02 sales notes per day (61) and per month and product (61R).
class TRegistro61 {
    PELK_SINTEGRA_DATA(Emissao)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(SubSerie)
    PELK_SINTEGRA_INTEIRO(NumOrdemInicial)
    PELK_SINTEGRA_INTEIRO(NumOrdemFinal)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(BaseDeCalculo)
    PELK_SINTEGRA_VALOR(ValorIcms)
    PELK_SINTEGRA_VALOR(Isentas)
    PELK_SINTEGRA_VALOR(Outras)
    PELK_SINTEGRA_VALOR(Aliquota)
};

class TRegistro61R {
    PELK_SINTEGRA_TEXTO(MesAno) // MMYYYY
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_VALOR(Qtd)
    PELK_SINTEGRA_VALOR(Valor)
    PELK_SINTEGRA_VALOR(BaseDeCalculo)
    PELK_SINTEGRA_VALOR(Aliquota)
};

// Transport services taken (70) and the cargo of transport documents issued (71).
class TRegistro70 {
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_DATA(DataDocumento)
    PELK_SINTEGRA_TEXTO(UF)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(SubSerie)
    PELK_SINTEGRA_TEXTO(Numero)
    PELK_SINTEGRA_TEXTO(Cfop)
    PELK_SINTEGRA_VALOR(ValorContabil)
    PELK_SINTEGRA_VALOR(BasedeCalculo)
    PELK_SINTEGRA_VALOR(Icms)
    PELK_SINTEGRA_VALOR(Isentas)
    PELK_SINTEGRA_VALOR(Outras)
    PELK_SINTEGRA_TEXTO(CifFobOutros)
    PELK_SINTEGRA_TEXTO(Situacao)
};

class TRegistro71 {
    PELK_SINTEGRA_TEXTO(CPFCNPJ)
    PELK_SINTEGRA_TEXTO(Inscricao)
    PELK_SINTEGRA_DATA(DataDocumento)
    PELK_SINTEGRA_TEXTO(Modelo)
    PELK_SINTEGRA_TEXTO(Serie)
    PELK_SINTEGRA_TEXTO(SubSerie)
    PELK_SINTEGRA_TEXTO(Numero)
    PELK_SINTEGRA_TEXTO(UF)
    PELK_SINTEGRA_TEXTO(UFNF)
    PELK_SINTEGRA_TEXTO(CPFCNPJNF)
    PELK_SINTEGRA_TEXTO(InscricaoNF)
    PELK_SINTEGRA_DATA(DataNF)
    PELK_SINTEGRA_TEXTO(ModeloNF)
    PELK_SINTEGRA_TEXTO(SerieNF)
    PELK_SINTEGRA_TEXTO(NumeroNF)
    PELK_SINTEGRA_VALOR(ValorNF)
};

// Inventory (74) and products (75).
class TRegistro74 {
    PELK_SINTEGRA_DATA(Data)
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_VALOR(Quantidade)
    PELK_SINTEGRA_VALOR(ValorProduto)
    PELK_SINTEGRA_TEXTO(CodigoPosse)
    PELK_SINTEGRA_TEXTO(CNPJPossuidor)
    PELK_SINTEGRA_TEXTO(InscricaoPossuidor)
    PELK_SINTEGRA_TEXTO(UFPossuidor)
};

class TRegistro75 {
    PELK_SINTEGRA_DATA(DataInicial)
    PELK_SINTEGRA_DATA(DataFinal)
    PELK_SINTEGRA_TEXTO(Codigo)
    PELK_SINTEGRA_TEXTO(NCM)
    PELK_SINTEGRA_TEXTO(Descricao)
    PELK_SINTEGRA_TEXTO(Unidade)
    PELK_SINTEGRA_VALOR(AliquotaIpi)
    PELK_SINTEGRA_VALOR(AliquotaICMS)
    PELK_SINTEGRA_VALOR(Reducao)
    PELK_SINTEGRA_VALOR(BaseST)
};

#undef PELK_SINTEGRA_TEXTO
#undef PELK_SINTEGRA_DATA
#undef PELK_SINTEGRA_INTEIRO
#undef PELK_SINTEGRA_VALOR
#undef PELK_SINTEGRA_CAMPO

// A list of records of one type; it owns what it is given.
template <class T> class TRegistros {
public:
    int Add(T* registro)
    {
        m_itens.emplace_back(registro);
        return Count() - 1;
    }
    int Count() const { return int(m_itens.size()); }
    T* Items(int i) const { return m_itens.at(std::size_t(i)).get(); }
    void Clear() { m_itens.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_itens;
};

// A list of records of a type a busy year holds by the million (60D, 60I, 75), with the
// same members: only the block being filled and the block last read are in memory, the
// others wait in a temporary file, so the memory a year takes does not grow with its
// documents. A record given to Add stays where it is until the next Add. Items gives
// the record as it was listed (read only: one that waited on disk is a copy), valid
// until the next Items of another block, the next Add or Clear. A block that
// cannot be put in the file raises EInOutError and leaves the list as it was, without
// the record being added (which is freed).
template <class T> class TRegistrosEmDisco {
public:
    TRegistrosEmDisco();
    ~TRegistrosEmDisco();
    TRegistrosEmDisco(const TRegistrosEmDisco&) = delete;
    TRegistrosEmDisco& operator=(const TRegistrosEmDisco&) = delete;

    int Add(T* registro);
    int Count() const;
    const T* Items(int i) const;
    void Clear();

private:
    friend class TACBrSintegra;

    // What the file's writer reads of record i. A record of the block being filled is
    // given as it is (`registro`); one that waited on disk comes as its day and printer
    // (the serial number without blanks around it) and the line laid out when its block
    // went to disk, so a year of records is not made again to be written; `linha` is
    // nullptr where the record could not be laid out (the writer lays it out itself and
    // raises what that raises). Valid until the next Ficha of another block, the next Add
    // or Clear.
    struct TFicha {
        const T* registro = nullptr;
        double emissao = 0;
        QStringView serie;
        const char* linha = nullptr;
    };
    TFicha Ficha(int i) const;

    struct TDados;
    std::unique_ptr<TDados> d;
};

class TACBrSintegra {
public:
    TACBrSintegra();
    ~TACBrSintegra();
    TACBrSintegra(const TACBrSintegra&) = delete;
    TACBrSintegra& operator=(const TACBrSintegra&) = delete;

    TVersaoValidador VersaoValidador() const { return m_versaoValidador; }
    void SetVersaoValidador(TVersaoValidador value) { m_versaoValidador = value; }
    bool InformaRegistro88() const { return m_informaRegistro88; }
    void SetInformaRegistro88(bool value) { m_informaRegistro88 = value; }
    bool InformaSapiMG() const { return m_informaSapiMG; }
    void SetInformaSapiMG(bool value) { m_informaSapiMG = value; }

    TRegistro10* Registro10() { return &m_registro10; }
    TRegistro11* Registro11() { return &m_registro11; }
    TRegistros<TRegistro50>* Registros50() { return &m_registros50; }
    TRegistros<TRegistro51>* Registros51() { return &m_registros51; }
    TRegistros<TRegistro53>* Registros53() { return &m_registros53; }
    TRegistros<TRegistro54>* Registros54() { return &m_registros54; }
    TRegistros<TRegistro60M>* Registros60M() { return &m_registros60M; }
    TRegistros<TRegistro60A>* Registros60A() { return &m_registros60A; }
    TRegistrosEmDisco<TRegistro60D>* Registros60D() { return &m_registros60D; }
    TRegistrosEmDisco<TRegistro60I>* Registros60I() { return &m_registros60I; }
    TRegistros<TRegistro60R>* Registros60R() { return &m_registros60R; }
    TRegistros<TRegistro61>* Registros61() { return &m_registros61; }
    TRegistros<TRegistro61R>* Registros61R() { return &m_registros61R; }
    TRegistros<TRegistro70>* Registros70() { return &m_registros70; }
    TRegistros<TRegistro71>* Registros71() { return &m_registros71; }
    TRegistros<TRegistro74>* Registros74() { return &m_registros74; }
    TRegistrosEmDisco<TRegistro75>* Registros75() { return &m_registros75; }

    // Empties every list and both single records.
    void LimparRegistros();
    // The file GerarArquivo writes (created or emptied).
    QString NomeArquivo() const { return m_nomeArquivo; }
    void SetNomeArquivo(const QString& value) { m_nomeArquivo = value; }
    // Writes the file: 126 Windows-1252 characters and CR LF per record, records in type
    // order, each 60M followed by the 60A, 60D and 60I of its day and printer, the 60R
    // after the last 60M group, one 75 per product code and period (the first one
    // added; the feeders add one per source row), and the totals records 90. Texts are
    // cut to their fields; a number too wide for its field (or not a number at all), a
    // 60 sub-record without its 60M or a failed write raises an Exception and leaves the
    // file as it was: the new one takes its place only when complete.
    // Records 88 and the SAPI-MG ones are not written.
    void GerarArquivo();

private:
    TVersaoValidador m_versaoValidador = TVersaoValidador::vv523;
    bool m_informaRegistro88 = true;
    bool m_informaSapiMG = true;
    QString m_nomeArquivo;

    TRegistro10 m_registro10;
    TRegistro11 m_registro11;
    TRegistros<TRegistro50> m_registros50;
    TRegistros<TRegistro51> m_registros51;
    TRegistros<TRegistro53> m_registros53;
    TRegistros<TRegistro54> m_registros54;
    TRegistros<TRegistro60M> m_registros60M;
    TRegistros<TRegistro60A> m_registros60A;
    TRegistrosEmDisco<TRegistro60D> m_registros60D;
    TRegistrosEmDisco<TRegistro60I> m_registros60I;
    TRegistros<TRegistro60R> m_registros60R;
    TRegistros<TRegistro61> m_registros61;
    TRegistros<TRegistro61R> m_registros61R;
    TRegistros<TRegistro70> m_registros70;
    TRegistros<TRegistro71> m_registros71;
    TRegistros<TRegistro74> m_registros74;
    TRegistrosEmDisco<TRegistro75> m_registros75;
};
