// The SPED file components (EFD ICMS/IPI and EFD-Contribuições): the registers the
// builders fill and how the components write them as the pipe-delimited text file.
#pragma once

#include "rtl/Currency.h"
#include "rtl/TDateTime.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One line of the file being put together: the register's fields in order.
class TLinhaSPED {
public:
    // A text: trimmed when the component trims, "|" and control characters as blanks.
    void Texto(const QString& valor);
    void Inteiro(qint64 valor);
    // Empty for 0: a code that has no value.
    void InteiroOpcional(qint64 valor);
    // DDMMYYYY; empty for the zero date.
    void Data(TDateTime valor);
    // Decimal comma, `decimais` places, no thousands separator.
    void Valor(Currency valor, int decimais = 2);
    void Decimal(double valor, int decimais);
    void Vazio();

    QStringList Campos;
    bool Aparar = true;
};

class TRegistroSPED {
public:
    explicit TRegistroSPED(const char* reg)
        : m_reg(QLatin1String(reg))
    {
    }
    virtual ~TRegistroSPED() = default;
    TRegistroSPED(const TRegistroSPED&) = delete;
    TRegistroSPED& operator=(const TRegistroSPED&) = delete;

    const QString& REG() const { return m_reg; }
    // The fields after REG, in the layout's order.
    virtual void Campos(TLinhaSPED& linha) const = 0;
    // Registers of a lower level created under this one, in creation order.
    std::vector<std::unique_ptr<TRegistroSPED>> Filhos;

private:
    QString m_reg;
};

class TACBrSPEDBase;

// A block of the file: its registers until the component writes it.
class TBlocoSPED {
public:
    TBlocoSPED(TACBrSPEDBase* dono, QChar letra, QStringList ordem);
    virtual ~TBlocoSPED();
    TBlocoSPED(const TBlocoSPED&) = delete;
    TBlocoSPED& operator=(const TBlocoSPED&) = delete;

    QChar Letra() const { return m_letra; }
    bool Gravado() const { return m_gravado; }
    // Registers of the top level, in creation order.
    const std::vector<std::unique_ptr<TRegistroSPED>>& Registros() const { return m_registros; }
    // The last register of that type created at the top level, or null.
    TRegistroSPED* Ultimo(const QString& reg) const;

protected:
    // Adds a register at the top level (the blocks before it are written first).
    template <class T> T* Novo()
    {
        Toca();
        auto r = std::make_unique<T>();
        T* p = r.get();
        m_registros.push_back(std::move(r));
        return p;
    }
    // Adds a register under the last one of type `pai` (created when there is none).
    template <class T, class P> T* NovoFilho()
    {
        Toca();
        auto* pai = static_cast<P*>(Ultimo(QString::fromLatin1(P::kReg)));
        if (!pai)
            pai = Novo<P>();
        auto r = std::make_unique<T>();
        T* p = r.get();
        pai->Filhos.push_back(std::move(r));
        return p;
    }
    // Forgets the registers (after they were written).
    virtual void Limpa();
    TACBrSPEDBase* Dono() const { return m_dono; }

private:
    friend class TACBrSPEDBase;
    void Toca();

    TACBrSPEDBase* m_dono;
    QChar m_letra;
    QStringList m_ordem; // register types in the order the file takes them
    std::vector<std::unique_ptr<TRegistroSPED>> m_registros;
    bool m_gravado = false;
};

// The writer shared by both components. The file grows block by block: a block is
// written and its registers freed once a later block gets its first register, and
// the file takes its name only when block 9 is written (until then it is
// Arquivo + ".tmp"), so a generation that stops half-way leaves no file of that name.
class TACBrSPEDBase {
public:
    TACBrSPEDBase() = default;
    virtual ~TACBrSPEDBase();
    TACBrSPEDBase(const TACBrSPEDBase&) = delete;
    TACBrSPEDBase& operator=(const TACBrSPEDBase&) = delete;

    QString Delimitador() const { return m_delimitador; }
    void SetDelimitador(const QString& value) { m_delimitador = value; }
    bool TrimString() const { return m_trimString; }
    void SetTrimString(bool value) { m_trimString = value; }
    QString CurMascara() const { return m_curMascara; }
    void SetCurMascara(const QString& value) { m_curMascara = value; }
    // Folder the file is written to
    QString Path() const { return m_path; }
    void SetPath(const QString& value) { m_path = value; }
    QString Arquivo() const { return m_arquivo; }
    void SetArquivo(const QString& value) { m_arquivo = value; }
    TDateTime DT_INI() const { return m_dtIni; }
    void SetDT_INI(TDateTime value) { m_dtIni = value; }
    TDateTime DT_FIN() const { return m_dtFin; }
    void SetDT_FIN(TDateTime value) { m_dtFin = value; }

    // Starts a new file (forgetting any registers and any file not finished);
    // EInOutError when it cannot be created.
    void IniciaGeracao();
    // Writes every block not yet written and block 9, and gives the file its name.
    void WriteBloco_9();

    // Lines written so far per register type, in the order the types first came.
    const QList<QPair<QString, int>>& ContagemRegistros() const { return m_contagem; }

protected:
    // The blocks in the file's order, without block 9.
    virtual std::vector<TBlocoSPED*> Blocos() = 0;

private:
    friend class TBlocoSPED;
    // The blocks before `bloco` are written now.
    void AntesDe(TBlocoSPED* bloco);
    void Grava(TBlocoSPED* bloco);
    void GravaRegistro(const TRegistroSPED& r, int& linhasBloco);
    void GravaLinha(const QString& reg, const QStringList& campos);
    QString Caminho() const;

    QString m_delimitador;
    bool m_trimString = false;
    QString m_curMascara;
    QString m_path;
    QString m_arquivo;
    TDateTime m_dtIni;
    TDateTime m_dtFin;
    std::unique_ptr<QFile> m_saida;
    QList<QPair<QString, int>> m_contagem;
    QHash<QString, int> m_indice; // position in m_contagem
    int m_totalLinhas = 0;
};

// --- EFD ICMS/IPI -------------------------------------------------------------------

// Layout versions 1.00 to 1.09 (codes 001 to 010).
enum TACBrVersaoLeiaute {
    vlVersao100,
    vlVersao101,
    vlVersao102,
    vlVersao103,
    vlVersao104,
    vlVersao105,
    vlVersao106,
    vlVersao107,
    vlVersao108,
    vlVersao109
};
enum TACBrCodFin { raOriginal, raSubstituto };
enum TACBrPerfil { pfPerfilA, pfPerfilB, pfPerfilC };
enum TACBrAtividade { atIndustrial, atOutros };
enum TACBrIndMov { imComDados, imSemDados };
enum TACBrTipoItem {
    tiMercadoriaRevenda,
    tiMateriaPrima,
    tiEmbalagem,
    tiProdutoProcesso,
    tiProdutoAcabado,
    tiSubproduto,
    tiProdutoIntermediario,
    tiMaterialConsumo,
    tiAtivoImobilizado,
    tiServicos,
    tiOutrosInsumos,
    tiOutras
};

class TRegistro0000 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0000";
    TRegistro0000()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    TACBrVersaoLeiaute COD_VER = vlVersao100;
    TACBrCodFin COD_FIN = raOriginal;
    TDateTime DT_INI; // the component's period when left at zero
    TDateTime DT_FIN;
    QString NOME, CNPJ, CPF, UF, IE;
    int COD_MUN = 0;
    QString IM, SUFRAMA;
    TACBrPerfil IND_PERFIL = pfPerfilA;
    TACBrAtividade IND_ATIV = atIndustrial;
};

class TRegistro0001 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0001";
    TRegistro0001()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    TACBrIndMov IND_MOV = imComDados;
};

class TRegistro0005 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0005";
    TRegistro0005()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString FANTASIA, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
};

class TRegistro0100 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0100";
    TRegistro0100()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString NOME, CPF, CRC, CNPJ, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
    int COD_MUN = 0;
};

class TRegistro0150 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0150";
    TRegistro0150()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString COD_PART, NOME, COD_PAIS, CNPJ, CPF, IE;
    int COD_MUN = 0;
    QString SUFRAMA, ENDERECO, NUM, COMPL, BAIRRO;
};

class TRegistro0190 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0190";
    TRegistro0190()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString UNID, DESCR;
};

class TRegistro0200 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0200";
    TRegistro0200()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString COD_ITEM, DESCR_ITEM, COD_BARRA, COD_ANT_ITEM, UNID_INV;
    TACBrTipoItem TIPO_ITEM = tiMercadoriaRevenda;
    QString COD_NCM, EX_IPI, COD_GEN, COD_LST;
    double ALIQ_ICMS = 0;
};

class TRegistro0300 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0300";
    TRegistro0300()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString COD_IND_BEM;
    int IDENT_MERC = 0;
    QString DESCR_ITEM, COD_PRNC, COD_CTA;
    int NR_PARC = 0;
};

class TRegistro0305 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0305";
    TRegistro0305()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    QString COD_CCUS, FUNC;
    int VIDA_UTIL = 0;
};

class TRegistro0500 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0500";
    TRegistro0500()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    TDateTime DT_ALT;
    QString COD_NAT_CC, IND_CTA, NIVEL, COD_CTA, NOME_CTA;
};

class TRegistro0600 : public TRegistroSPED {
public:
    static constexpr const char* kReg = "0600";
    TRegistro0600()
        : TRegistroSPED(kReg)
    {
    }
    void Campos(TLinhaSPED& l) const override;
    TDateTime DT_ALT;
    QString COD_CCUS, CCUS;
};

// The registers of one type with a code, found by their code in constant time.
template <class T> class TListaLocalizavel {
public:
    // The register whose code is `codigo`, or null.
    T* LocalizaRegistro(const QString& codigo) const { return m_indice.value(codigo, nullptr); }
    int Count() const { return int(m_indice.size()); }
    void Adiciona(const QString& codigo, T* registro)
    {
        if (!m_indice.contains(codigo))
            m_indice.insert(codigo, registro);
    }
    void Limpa() { m_indice.clear(); }

private:
    QHash<QString, T*> m_indice;
};

class TACBrSPEDFiscal;

class TBloco_0 : public TBlocoSPED {
public:
    explicit TBloco_0(TACBrSPEDBase* dono);
    // With the component's period.
    TRegistro0000* Registro0000New();
    TRegistro0001* Registro0001New() { return Novo<TRegistro0001>(); }
    TRegistro0005* Registro0005New() { return Novo<TRegistro0005>(); }
    TRegistro0100* Registro0100New() { return Novo<TRegistro0100>(); }
    // The code (COD_PART, UNID, COD_ITEM) is taken when the register is created, so
    // LocalizaRegistro finds it from then on.
    TRegistro0150* Registro0150New(const QString& codPart);
    TRegistro0190* Registro0190New(const QString& unid);
    TRegistro0200* Registro0200New(const QString& codItem);
    TRegistro0300* Registro0300New() { return Novo<TRegistro0300>(); }
    TRegistro0305* Registro0305New() { return NovoFilho<TRegistro0305, TRegistro0300>(); }
    TRegistro0500* Registro0500New() { return Novo<TRegistro0500>(); }
    TRegistro0600* Registro0600New() { return Novo<TRegistro0600>(); }

    const TListaLocalizavel<TRegistro0150>& Registro0150() const { return m_0150; }
    const TListaLocalizavel<TRegistro0190>& Registro0190() const { return m_0190; }
    const TListaLocalizavel<TRegistro0200>& Registro0200() const { return m_0200; }

protected:
    void Limpa() override;

private:
    TListaLocalizavel<TRegistro0150> m_0150;
    TListaLocalizavel<TRegistro0190> m_0190;
    TListaLocalizavel<TRegistro0200> m_0200;
};

// A block whose registers the builders of later issues add; until then it is
// written without data.
class TBlocoSemDados : public TBlocoSPED {
public:
    TBlocoSemDados(TACBrSPEDBase* dono, QChar letra)
        : TBlocoSPED(dono, letra, {})
    {
    }
};

class TACBrSPEDFiscal : public TACBrSPEDBase {
public:
    TACBrSPEDFiscal();
    ~TACBrSPEDFiscal() override;

    TBloco_0* Bloco_0() { return &m_bloco0; }
    TBlocoSPED* Bloco_C() { return &m_blocoC; }
    TBlocoSPED* Bloco_D() { return &m_blocoD; }
    TBlocoSPED* Bloco_E() { return &m_blocoE; }
    TBlocoSPED* Bloco_G() { return &m_blocoG; }
    TBlocoSPED* Bloco_H() { return &m_blocoH; }
    TBlocoSPED* Bloco_1() { return &m_bloco1; }

    // The version the file is written in: the one of the 0000 register created last
    // (vlVersao100 before there is one).
    TACBrVersaoLeiaute Versao() const { return m_versao; }
    void SetVersao(TACBrVersaoLeiaute v) { m_versao = v; }

protected:
    std::vector<TBlocoSPED*> Blocos() override;

private:
    TACBrVersaoLeiaute m_versao = vlVersao100;
    TBloco_0 m_bloco0;
    TBlocoSemDados m_blocoC;
    TBlocoSemDados m_blocoD;
    TBlocoSemDados m_blocoE;
    TBlocoSemDados m_blocoG;
    TBlocoSemDados m_blocoH;
    TBlocoSemDados m_blocoK;
    TBlocoSemDados m_bloco1;
};

class TACBrSPEDPisCofins : public TACBrSPEDBase {
protected:
    std::vector<TBlocoSPED*> Blocos() override { return {}; }
};

// The layout code of a version ("001" for vlVersao100 ... "010" for vlVersao109).
QString CodigoVersao(TACBrVersaoLeiaute versao);
