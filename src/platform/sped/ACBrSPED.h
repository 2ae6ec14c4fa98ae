// The SPED file components (EFD ICMS/IPI and EFD-Contribuições): the registers the
// builders fill and how the components write them as the pipe-delimited text file.
#pragma once

#include "rtl/Currency.h"
#include "rtl/GravaArquivo.h"
#include "rtl/SysUtils.h"
#include "rtl/TDateTime.h"
#include "validador/ACBrValidador.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// An amount as a money field of `decimais` places writes it (rounded half away from
// zero), for totals that must add up to the lines as written.
Currency ValorEscrito(Currency valor, int decimais = 2);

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
    // Identifiers checked before they are written: a CNPJ, a CPF, or either (told by
    // its length), with their check digits, and a CFOP of the table that fits the
    // direction of the operation (Sentido). An empty field (a CFOP of 0) stays empty;
    // anything else that does not pass raises ECampoSPED naming the field.
    void CNPJ(const QString& valor, const char* campo = "CNPJ");
    void CPF(const QString& valor, const char* campo = "CPF");
    void CNPJCPF(const QString& valor, const char* campo);
    void CFOP(const QString& valor);
    void CFOP(int valor);

    QStringList Campos;
    bool Aparar = true;
    TSentidoCFOP Sentido = TSentidoCFOP::scQualquer;
    // The layout version the file declares (the component's own numbering; 0 where
    // it has none): registers whose fields changed between versions read it.
    int Versao = 0;
};

// "documento modelo 55 série 1 nº 4512" (no series when it has none), for messages.
QString IdentificaDocumento(const QString& modelo, const QString& serie, const QString& numero);

// A field the file cannot take: the register's writer adds who it belongs to.
class ECampoSPED : public Exception {
public:
    ECampoSPED(const QString& campo, const QString& valor, const QString& motivo)
        : Exception(motivo)
        , Campo(campo)
        , Valor(valor)
    {
    }
    QString Campo;
    QString Valor;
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
    // Who the register speaks of, for a message that stops the file ("participante
    // F00905 - Fornecedor"); empty where the register above says it.
    virtual QString Identificacao() const { return {}; }
    // The direction of the operations of this register and those under it, for their
    // CFOPs; scQualquer keeps the one of the register above.
    virtual TSentidoCFOP Sentido() const { return TSentidoCFOP::scQualquer; }
    // Whether the layout version `versao` of the file has this register; one it does
    // not have is not written, nor anything under it.
    virtual bool ExisteNaVersao(int /*versao*/) const { return true; }
    // Registers of a lower level created under this one, in creation order.
    std::vector<std::unique_ptr<TRegistroSPED>> Filhos;
    // Its line is in the file already (see TBlocoSPED::GravaFeitos).
    bool Gravado() const { return m_gravado; }

private:
    friend class TACBrSPEDBase;
    QString m_reg;
    bool m_gravado = false;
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
    // The last register of that type made in this block, or null.
    TRegistroSPED* Ultimo(const QString& reg) const;
    // Writes now, in the file's order, the registers made so far in this block, so that
    // a long block does not wait in memory for the next one. The caller makes no more
    // changes to them and gives them no more children: only the last register of each
    // type (and the ones above it) stay, already written, as parents of the next ones.
    // Does nothing before a generation starts or while the block holds no data. A
    // register that would go before a line already written raises here or when the
    // block is finished. Not for block 0, whose registers are found by their code.
    void GravaFeitos();

protected:
    // Adds a register at the top level (the blocks before it are written first).
    template <class T> T* Novo()
    {
        Toca();
        auto r = std::make_unique<T>();
        T* p = r.get();
        m_registros.push_back(std::move(r));
        m_ultimos.insert(p->REG(), p);
        return p;
    }
    // Adds a register under the last one of type P made in this block; raises when
    // there is none.
    template <class T, class P> T* NovoFilho()
    {
        auto* pai = static_cast<P*>(Ultimo(QString::fromLatin1(P::kReg)));
        if (!pai)
            SemPai(QString::fromLatin1(T::kReg), QString::fromLatin1(P::kReg));
        Toca();
        auto r = std::make_unique<T>();
        T* p = r.get();
        pai->Filhos.push_back(std::move(r));
        m_ultimos.insert(p->REG(), p);
        return p;
    }
    // Forgets the registers (after they were written).
    virtual void Limpa();
    TACBrSPEDBase* Dono() const { return m_dono; }

private:
    friend class TACBrSPEDBase;
    void Toca();
    [[noreturn]] static void SemPai(const QString& reg, const QString& pai);

    TACBrSPEDBase* m_dono;
    QChar m_letra;
    QStringList m_ordem; // register types in the order the file takes them
    std::vector<std::unique_ptr<TRegistroSPED>> m_registros;
    QHash<QString, TRegistroSPED*> m_ultimos;
    bool m_gravado = false;
    bool m_aberto = false; // its opening line is written: GravaFeitos wrote a part of it
    int m_linhas = 0; // its lines written so far
};

// The writer shared by both components. The file grows block by block: a block is
// written and its registers freed once a later block gets its first register, and
// the file takes its name only when block 9 is written, checked to the disk (until
// then it is a temporary beside it), so a generation that stops half-way leaves the
// previous file as it was.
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
    // The layout version the file is written in, for the registers that differ by it.
    virtual int VersaoDoArquivo() const { return 0; }

private:
    friend class TBlocoSPED;
    // The blocks before `bloco` are written now.
    void AntesDe(TBlocoSPED* bloco);
    // Writes the block's registers not yet written: all of them and its closing when
    // `fecha`, else only when it holds data, keeping what the next registers need. A
    // block that cannot be written whole leaves no file behind.
    void Grava(TBlocoSPED* bloco, bool fecha = true);
    void GravaBloco(TBlocoSPED* bloco, bool fecha);
    void GravaRegistro(
        TRegistroSPED& r, int& linhasBloco, const QString& dono, TSentidoCFOP sentido);
    // Drops the file being written, after a failure.
    void Abandona();
    void GravaLinha(const QString& reg, const QStringList& campos);
    QString Caminho() const;

    QString m_delimitador;
    bool m_trimString = false;
    QString m_curMascara;
    QString m_path;
    QString m_arquivo;
    TDateTime m_dtIni;
    TDateTime m_dtFin;
    std::unique_ptr<TArquivoInteiro> m_saida;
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
    QString Identificacao() const override;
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
    QString Identificacao() const override;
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
    QString Identificacao() const override;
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

enum TACBrIndProc { opNenhum, opSefaz, opJusticaFederal, opJusticaEstadual, opOutros };
enum TACBrIndMovST { mstSemOperacaoST, mstComOperacaoST };
enum TACBrIndApurIPI { iaMensal, iaDecendial };
enum TACBrMovimentoBens { mbcSI, mbcIM, mbcIA, mbcCI, mbcMC, mbcBA, mbcAT, mbcPE, mbcOT };
enum TACBrEmitente { edEmissaoPropria, edTerceiros };
enum TACBrMotivoInventario {
    miFinalPeriodo,
    miMudancaTributacao,
    miBaixaCadastral,
    miRegimePagamento,
    miDeterminacaoFiscos
};
enum TACBrPosseItem { piInformante, piInformanteNoTerceiro, piTerceiroNoInformante };

#define PELK_REGISTRO(nome)                                                                        \
    static constexpr const char* kReg = #nome;                                                     \
    TRegistro##nome()                                                                              \
        : TRegistroSPED(kReg)                                                                      \
    {                                                                                              \
    }                                                                                              \
    void Campos(TLinhaSPED& l) const override;

// Opening of a block: whether it holds data.
class TRegistroAbertura : public TRegistroSPED {
public:
    using TRegistroSPED::TRegistroSPED;
    void Campos(TLinhaSPED& l) const override;
    TACBrIndMov IND_MOV = imComDados;
};
class TRegistroD001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "D001";
    TRegistroD001()
        : TRegistroAbertura(kReg)
    {
    }
};
class TRegistroE001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "E001";
    TRegistroE001()
        : TRegistroAbertura(kReg)
    {
    }
};
class TRegistroG001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "G001";
    TRegistroG001()
        : TRegistroAbertura(kReg)
    {
    }
};
class TRegistroH001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "H001";
    TRegistroH001()
        : TRegistroAbertura(kReg)
    {
    }
};

class TRegistroE100 : public TRegistroSPED {
public:
    PELK_REGISTRO(E100)
    TDateTime DT_INI, DT_FIN;
};
class TRegistroE110 : public TRegistroSPED {
public:
    PELK_REGISTRO(E110)
    Currency VL_TOT_DEBITOS, VL_AJ_DEBITOS, VL_TOT_AJ_DEBITOS, VL_ESTORNOS_CRED, VL_TOT_CREDITOS,
        VL_AJ_CREDITOS, VL_TOT_AJ_CREDITOS, VL_ESTORNOS_DEB, VL_SLD_CREDOR_ANT, VL_SLD_APURADO,
        VL_TOT_DED, VL_ICMS_RECOLHER, VL_SLD_CREDOR_TRANSPORTAR, DEB_ESP;
};
// MES_REF came with layout 1.02 (code 003): earlier files end with TXT_COMPL.
class TRegistroE116 : public TRegistroSPED {
public:
    PELK_REGISTRO(E116)
    QString COD_OR;
    Currency VL_OR;
    TDateTime DT_VCTO;
    QString COD_REC, NUM_PROC;
    TACBrIndProc IND_PROC = opNenhum;
    QString PROC, TXT_COMPL, MES_REF;
};
class TRegistroE200 : public TRegistroSPED {
public:
    PELK_REGISTRO(E200)
    QString UF;
    TDateTime DT_INI, DT_FIN;
};
class TRegistroE210 : public TRegistroSPED {
public:
    PELK_REGISTRO(E210)
    TACBrIndMovST IND_MOV_ST = mstSemOperacaoST;
    Currency VL_SLD_CRED_ANT_ST, VL_DEVOL_ST, VL_RESSARC_ST, VL_OUT_CRED_ST, VL_AJ_CREDITOS_ST,
        VL_RETENCAO_ST, VL_OUT_DEB_ST, VL_AJ_DEBITOS_ST, VL_SLD_DEV_ANT_ST, VL_DEDUCOES_ST,
        VL_ICMS_RECOL_ST, VL_SLD_CRED_ST_TRANSPORTAR, DEB_ESP_ST;
};
class TRegistroE500 : public TRegistroSPED {
public:
    PELK_REGISTRO(E500)
    TACBrIndApurIPI IND_APUR = iaMensal;
    TDateTime DT_INI, DT_FIN;
};
class TRegistroE510 : public TRegistroSPED {
public:
    PELK_REGISTRO(E510)
    QString CFOP, CST_IPI;
    Currency VL_CONT_IPI, VL_BC_IPI, VL_IPI;
};
class TRegistroE520 : public TRegistroSPED {
public:
    PELK_REGISTRO(E520)
    Currency VL_SD_ANT_IPI, VL_DEB_IPI, VL_CRED_IPI, VL_OD_IPI, VL_OC_IPI, VL_SC_IPI, VL_SD_IPI;
};
class TRegistroG110 : public TRegistroSPED {
public:
    PELK_REGISTRO(G110)
    TDateTime DT_INI, DT_FIN;
    QString MODO_CIAP; // not in the layouts this component writes
    Currency SALDO_IN_ICMS, SOM_PARC, VL_TRIB_EXP, VL_TOTAL;
    double IND_PER_SAI = 0;
    Currency ICMS_APROP, SOM_ICMS_OC, SALDO_FN_ICMS;
};
class TRegistroG125 : public TRegistroSPED {
public:
    PELK_REGISTRO(G125)
    QString COD_IND_BEM;
    TDateTime DT_MOV;
    TACBrMovimentoBens TIPO_MOV = mbcIM;
    Currency VL_IMOB_ICMS_OP, VL_IMOB_ICMS_ST, VL_IMOB_ICMS_FRT, VL_IMOB_ICMS_DIF;
    int NUM_PARC = 0;
    Currency VL_PARC_PASS;
    Currency VL_PARC_APROP; // not in the layouts this component writes
};
class TRegistroG130 : public TRegistroSPED {
public:
    PELK_REGISTRO(G130)
    TACBrEmitente IND_EMIT = edEmissaoPropria;
    QString COD_PART, COD_MOD, SERIE, NUM_DOC, CHV_NFE_CTE;
    TDateTime DT_DOC;
};
class TRegistroG140 : public TRegistroSPED {
public:
    PELK_REGISTRO(G140)
    QString NUM_ITEM, COD_ITEM;
};
// MOT_INV came with layout 1.05 (code 006, July 2012): before it an inventory had no
// reason field and was always that of the period's end.
class TRegistroH005 : public TRegistroSPED {
public:
    PELK_REGISTRO(H005)
    TDateTime DT_INV;
    Currency VL_INV;
    TACBrMotivoInventario MOT_INV = miFinalPeriodo;
};
class TRegistroH010 : public TRegistroSPED {
public:
    PELK_REGISTRO(H010)
    QString COD_ITEM, UNID;
    double QTD = 0;
    double VL_UNIT = 0;
    Currency VL_ITEM;
    TACBrPosseItem IND_PROP = piInformante;
    QString COD_PART, TXT_COMPL, COD_CTA;
    // The value for income tax came with the layout of 2015 (1.08): earlier files do
    // not have the field.
    Currency VL_ITEM_IR;
    TACBrVersaoLeiaute Leiaute = vlVersao100; // the file's version when the line was made
};

// --- block C: documents of goods -----------------------------------------------------

enum TACBrIndOper { tpEntradaAquisicao, tpSaidaPrestacao };
// Written "00" and so on.
enum TACBrSituacaoDocto { sdRegular, sdExtempRegular, sdCancelado, sdCanceladoExtemp };
enum TACBrTipoPagamento { tpVista, tpPrazo, tpSemPagamento };
// Written 0, 1, 2 and 9.
enum TACBrTipoFrete {
    tfPorContaEmitente,
    tfPorContaDestinatario,
    tfPorContaTerceiros,
    tfSemCobrancaFrete
};
enum TACBrMovimentacaoFisica { mfSim, mfNao };

class TRegistroC001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "C001";
    TRegistroC001()
        : TRegistroAbertura(kReg)
    {
    }
};
class TRegistroC100 : public TRegistroSPED {
public:
    PELK_REGISTRO(C100)
    TACBrIndOper IND_OPER = tpEntradaAquisicao;
    TACBrEmitente IND_EMIT = edEmissaoPropria;
    QString COD_PART, COD_MOD;
    TACBrSituacaoDocto COD_SIT = sdRegular;
    QString SER, NUM_DOC, CHV_NFE;
    TDateTime DT_DOC, DT_E_S;
    Currency VL_DOC;
    TACBrTipoPagamento IND_PGTO = tpVista;
    Currency VL_DESC, VL_ABAT_NT, VL_MERC;
    TACBrTipoFrete IND_FRT = tfSemCobrancaFrete;
    Currency VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_IPI,
        VL_PIS, VL_COFINS, VL_PIS_ST, VL_COFINS_ST;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override;
};
class TRegistroC170 : public TRegistroSPED {
public:
    PELK_REGISTRO(C170)
    QString NUM_ITEM, COD_ITEM, DESCR_COMPL;
    double QTD = 0;
    QString UNID;
    Currency VL_ITEM, VL_DESC;
    TACBrMovimentacaoFisica IND_MOV = mfSim;
    QString CST_ICMS, CFOP, COD_NAT;
    Currency VL_BC_ICMS;
    double ALIQ_ICMS = 0;
    Currency VL_ICMS, VL_BC_ICMS_ST;
    double ALIQ_ST = 0;
    Currency VL_ICMS_ST;
    TACBrIndApurIPI IND_APUR = iaMensal;
    QString CST_IPI, COD_ENQ;
    Currency VL_BC_IPI;
    double ALIQ_IPI = 0;
    Currency VL_IPI;
    QString CST_PIS;
    Currency VL_BC_PIS;
    double ALIQ_PIS_PERC = 0, QUANT_BC_PIS = 0, ALIQ_PIS_R = 0;
    Currency VL_PIS;
    QString CST_COFINS;
    Currency VL_BC_COFINS;
    double ALIQ_COFINS_PERC = 0, QUANT_BC_COFINS = 0, ALIQ_COFINS_R = 0;
    Currency VL_COFINS;
    QString COD_CTA;
};
class TRegistroC171 : public TRegistroSPED {
public:
    PELK_REGISTRO(C171)
    QString NUM_TANQUE;
    double QTDE = 0;
};
class TRegistroC190 : public TRegistroSPED {
public:
    PELK_REGISTRO(C190)
    QString CST_ICMS, CFOP;
    double ALIQ_ICMS = 0;
    Currency VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_RED_BC, VL_IPI;
    QString COD_OBS;
};
class TRegistroC300 : public TRegistroSPED {
public:
    PELK_REGISTRO(C300)
    QString COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN;
    TDateTime DT_DOC;
    Currency VL_DOC, VL_PIS, VL_COFINS;
    QString COD_CTA;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};
class TRegistroC320 : public TRegistroSPED {
public:
    PELK_REGISTRO(C320)
    QString CST_ICMS, CFOP;
    double ALIQ_ICMS = 0;
    Currency VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    QString COD_OBS;
};
class TRegistroC321 : public TRegistroSPED {
public:
    PELK_REGISTRO(C321)
    QString COD_ITEM;
    double QTD = 0;
    QString UNID;
    Currency VL_ITEM, VL_DESC, VL_BC_ICMS, VL_ICMS, VL_PIS, VL_COFINS;
};
class TRegistroC350 : public TRegistroSPED {
public:
    PELK_REGISTRO(C350)
    QString SER, SUB_SER, NUM_DOC;
    TDateTime DT_DOC;
    QString CNPJ_CPF;
    Currency VL_MERC, VL_DOC, VL_DESC, VL_PIS, VL_COFINS;
    QString COD_CTA;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};
class TRegistroC370 : public TRegistroSPED {
public:
    PELK_REGISTRO(C370)
    QString NUM_ITEM, COD_ITEM;
    double QTD = 0;
    QString UNID;
    Currency VL_ITEM, VL_DESC;
};
class TRegistroC390 : public TRegistroSPED {
public:
    PELK_REGISTRO(C390)
    QString CST_ICMS, CFOP;
    double ALIQ_ICMS = 0;
    Currency VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    QString COD_OBS;
};
class TRegistroC400 : public TRegistroSPED {
public:
    PELK_REGISTRO(C400)
    QString COD_MOD, ECF_MOD, ECF_FAB, ECF_CX;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};
class TRegistroC405 : public TRegistroSPED {
public:
    PELK_REGISTRO(C405)
    TDateTime DT_DOC;
    int CRO = 0, CRZ = 0, NUM_COO_FIN = 0;
    Currency GT_FIN, VL_BRT;
};
class TRegistroC420 : public TRegistroSPED {
public:
    PELK_REGISTRO(C420)
    QString COD_TOT_PAR;
    Currency VLR_ACUM_TOT;
    int NR_TOT = 0; // empty when 0
    QString DESCR_NR_TOT;
};
class TRegistroC425 : public TRegistroSPED {
public:
    PELK_REGISTRO(C425)
    QString COD_ITEM;
    double QTD = 0;
    QString UNID;
    Currency VL_ITEM, VL_PIS, VL_COFINS;
};
class TRegistroC460 : public TRegistroSPED {
public:
    PELK_REGISTRO(C460)
    QString COD_MOD;
    TACBrSituacaoDocto COD_SIT = sdRegular;
    QString NUM_DOC;
    TDateTime DT_DOC;
    Currency VL_DOC, VL_PIS, VL_COFINS;
    QString CPF_CNPJ, NOM_ADQ;
    QString Identificacao() const override;
    TSentidoCFOP Sentido() const override { return TSentidoCFOP::scSaida; }
};
class TRegistroC470 : public TRegistroSPED {
public:
    PELK_REGISTRO(C470)
    QString COD_ITEM;
    double QTD = 0, QTD_CANC = 0;
    QString UNID;
    Currency VL_ITEM;
    QString CST_ICMS, CFOP;
    double ALIQ_ICMS = 0;
    Currency VL_PIS, VL_COFINS;
};
class TRegistroC490 : public TRegistroSPED {
public:
    PELK_REGISTRO(C490)
    QString CST_ICMS, CFOP;
    double ALIQ_ICMS = 0;
    Currency VL_OPR, VL_BC_ICMS, VL_ICMS;
    QString COD_OBS;
};

// Block C: each document with its items and its analytic lines under it.
class TBloco_C : public TBlocoSPED {
public:
    explicit TBloco_C(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'C',
            { QStringLiteral("C001"), QStringLiteral("C100"), QStringLiteral("C300"),
                QStringLiteral("C350"), QStringLiteral("C400") })
    {
    }
    TRegistroC001* RegistroC001New() { return Novo<TRegistroC001>(); }
    TRegistroC100* RegistroC100New() { return Novo<TRegistroC100>(); }
    TRegistroC170* RegistroC170New() { return NovoFilho<TRegistroC170, TRegistroC100>(); }
    TRegistroC171* RegistroC171New() { return NovoFilho<TRegistroC171, TRegistroC170>(); }
    TRegistroC190* RegistroC190New() { return NovoFilho<TRegistroC190, TRegistroC100>(); }
    TRegistroC300* RegistroC300New() { return Novo<TRegistroC300>(); }
    TRegistroC320* RegistroC320New() { return NovoFilho<TRegistroC320, TRegistroC300>(); }
    TRegistroC321* RegistroC321New() { return NovoFilho<TRegistroC321, TRegistroC320>(); }
    TRegistroC350* RegistroC350New() { return Novo<TRegistroC350>(); }
    TRegistroC370* RegistroC370New() { return NovoFilho<TRegistroC370, TRegistroC350>(); }
    TRegistroC390* RegistroC390New() { return NovoFilho<TRegistroC390, TRegistroC350>(); }
    TRegistroC400* RegistroC400New() { return Novo<TRegistroC400>(); }
    TRegistroC405* RegistroC405New() { return NovoFilho<TRegistroC405, TRegistroC400>(); }
    TRegistroC420* RegistroC420New() { return NovoFilho<TRegistroC420, TRegistroC405>(); }
    TRegistroC425* RegistroC425New() { return NovoFilho<TRegistroC425, TRegistroC420>(); }
    TRegistroC460* RegistroC460New() { return NovoFilho<TRegistroC460, TRegistroC405>(); }
    TRegistroC470* RegistroC470New() { return NovoFilho<TRegistroC470, TRegistroC460>(); }
    TRegistroC490* RegistroC490New() { return NovoFilho<TRegistroC490, TRegistroC405>(); }
};

class TBloco_D : public TBlocoSPED {
public:
    explicit TBloco_D(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'D', { QStringLiteral("D001") })
    {
    }
    TRegistroD001* RegistroD001New() { return Novo<TRegistroD001>(); }
};

class TBloco_E : public TBlocoSPED {
public:
    explicit TBloco_E(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'E',
            { QStringLiteral("E001"), QStringLiteral("E100"), QStringLiteral("E200"),
                QStringLiteral("E300"), QStringLiteral("E500") })
    {
    }
    TRegistroE001* RegistroE001New() { return Novo<TRegistroE001>(); }
    TRegistroE100* RegistroE100New() { return Novo<TRegistroE100>(); }
    TRegistroE110* RegistroE110New() { return NovoFilho<TRegistroE110, TRegistroE100>(); }
    TRegistroE116* RegistroE116New() { return NovoFilho<TRegistroE116, TRegistroE110>(); }
    TRegistroE200* RegistroE200New() { return Novo<TRegistroE200>(); }
    TRegistroE210* RegistroE210New() { return NovoFilho<TRegistroE210, TRegistroE200>(); }
    TRegistroE500* RegistroE500New() { return Novo<TRegistroE500>(); }
    TRegistroE510* RegistroE510New() { return NovoFilho<TRegistroE510, TRegistroE500>(); }
    TRegistroE520* RegistroE520New() { return NovoFilho<TRegistroE520, TRegistroE500>(); }
};

class TBloco_G : public TBlocoSPED {
public:
    explicit TBloco_G(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'G', { QStringLiteral("G001"), QStringLiteral("G110") })
    {
    }
    TRegistroG001* RegistroG001New() { return Novo<TRegistroG001>(); }
    TRegistroG110* RegistroG110New() { return Novo<TRegistroG110>(); }
    TRegistroG125* RegistroG125New() { return NovoFilho<TRegistroG125, TRegistroG110>(); }
    TRegistroG130* RegistroG130New() { return NovoFilho<TRegistroG130, TRegistroG125>(); }
    TRegistroG140* RegistroG140New() { return NovoFilho<TRegistroG140, TRegistroG130>(); }
};

class TBloco_H : public TBlocoSPED {
public:
    explicit TBloco_H(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'H', { QStringLiteral("H001"), QStringLiteral("H005") })
    {
    }
    TRegistroH001* RegistroH001New() { return Novo<TRegistroH001>(); }
    TRegistroH005* RegistroH005New() { return Novo<TRegistroH005>(); }
    // With the version of the file being written.
    TRegistroH010* RegistroH010New();
};

// --- block 1: other information (the fuel movement) ----------------------------------

// Written 0 and 1.
enum TACBrMedicao { medAnalogico, medDigital };

class TRegistro1001 : public TRegistroAbertura {
public:
    static constexpr const char* kReg = "1001";
    TRegistro1001()
        : TRegistroAbertura(kReg)
    {
    }
};
// Which of the block's groups the file carries, each "S" or "N".
// The indicators of block 1 came with layout 1.05 (code 006, July 2012): earlier files
// have no 1010. The layouts up to 1.09 end them with IND_AER.
class TRegistro1010 : public TRegistroSPED {
public:
    PELK_REGISTRO(1010)
    bool ExisteNaVersao(int versao) const override { return versao >= vlVersao105; }
    QString IND_EXP, IND_CCRF, IND_COMB, IND_USINA, IND_VA, IND_EE, IND_CART, IND_FORM, IND_AER;
};
// A fuel's daily movement, in litres.
class TRegistro1300 : public TRegistroSPED {
public:
    PELK_REGISTRO(1300)
    QString COD_ITEM;
    TDateTime DT_FECH;
    double ESTQ_ABERT = 0, VOL_ENTR = 0, VOL_DISP = 0, VOL_SAIDAS = 0, ESTQ_ESCR = 0,
           VAL_AJ_PERDA = 0, VAL_AJ_GANHO = 0, FECH_FISICO = 0;
};
// The same day of one tank of that fuel.
class TRegistro1310 : public TRegistroSPED {
public:
    PELK_REGISTRO(1310)
    QString NUM_TANQUE;
    double ESTQ_ABERT = 0, VOL_ENTR = 0, VOL_DISP = 0, VOL_SAIDAS = 0, ESTQ_ESCR = 0,
           VAL_AJ_PERDA = 0, VAL_AJ_GANHO = 0, FECH_FISICO = 0;
};
// The same day of one nozzle of that tank: its totalizers and any intervention.
class TRegistro1320 : public TRegistroSPED {
public:
    PELK_REGISTRO(1320)
    QString NUM_BICO, NR_INTERV, MOT_INTERV, NOM_INTERV, CNPJ_INTERV, CPF_INTERV;
    double VAL_FECHA = 0, VAL_ABERT = 0, VOL_AFERI = 0, VOL_VENDAS = 0;
    QString Identificacao() const override;
};
class TRegistro1350 : public TRegistroSPED {
public:
    PELK_REGISTRO(1350)
    QString SERIE, FABRICANTE, MODELO;
    TACBrMedicao TIPO_MEDICAO = medAnalogico;
};
class TRegistro1360 : public TRegistroSPED {
public:
    PELK_REGISTRO(1360)
    QString NUM_LACRE;
    TDateTime DT_APLICACAO;
};
class TRegistro1370 : public TRegistroSPED {
public:
    PELK_REGISTRO(1370)
    QString NUM_BICO, COD_ITEM, NUM_TANQUE;
};

#undef PELK_REGISTRO

class TBloco_1 : public TBlocoSPED {
public:
    explicit TBloco_1(TACBrSPEDBase* dono)
        : TBlocoSPED(dono, u'1',
            { QStringLiteral("1001"), QStringLiteral("1010"), QStringLiteral("1300"),
                QStringLiteral("1350") })
    {
    }
    TRegistro1001* Registro1001New() { return Novo<TRegistro1001>(); }
    TRegistro1010* Registro1010New() { return Novo<TRegistro1010>(); }
    TRegistro1300* Registro1300New() { return Novo<TRegistro1300>(); }
    TRegistro1310* Registro1310New() { return NovoFilho<TRegistro1310, TRegistro1300>(); }
    TRegistro1320* Registro1320New() { return NovoFilho<TRegistro1320, TRegistro1310>(); }
    TRegistro1350* Registro1350New() { return Novo<TRegistro1350>(); }
    TRegistro1360* Registro1360New() { return NovoFilho<TRegistro1360, TRegistro1350>(); }
    TRegistro1370* Registro1370New() { return NovoFilho<TRegistro1370, TRegistro1350>(); }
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
    TBloco_C* Bloco_C() { return &m_blocoC; }
    TBloco_D* Bloco_D() { return &m_blocoD; }
    TBloco_E* Bloco_E() { return &m_blocoE; }
    TBloco_G* Bloco_G() { return &m_blocoG; }
    TBloco_H* Bloco_H() { return &m_blocoH; }
    TBloco_1* Bloco_1() { return &m_bloco1; }

    // The version the file is written in: the one of the 0000 register created last
    // (vlVersao100 before there is one).
    TACBrVersaoLeiaute Versao() const { return m_versao; }
    void SetVersao(TACBrVersaoLeiaute v) { m_versao = v; }

protected:
    std::vector<TBlocoSPED*> Blocos() override;
    int VersaoDoArquivo() const override { return m_versao; }

private:
    TACBrVersaoLeiaute m_versao = vlVersao100;
    TBloco_0 m_bloco0;
    TBloco_C m_blocoC;
    TBloco_D m_blocoD;
    TBloco_E m_blocoE;
    TBloco_G m_blocoG;
    TBloco_H m_blocoH;
    TBlocoSemDados m_blocoK;
    TBloco_1 m_bloco1;
};

// The layout code of a version ("001" for vlVersao100 ... "010" for vlVersao109).
QString CodigoVersao(TACBrVersaoLeiaute versao);
