// The tax-file settings module: the SPED and EFD-Contribuicoes settings kept in
// config.ini and the data the tax files are written from.
#pragma once

#include "db/DBClient.h"
#include "db/Provider.h"
#include "db/SqlExpr.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <cstdint>
#include <memory>

class TIniFile;
class TSPED_EFD;
class TSPED_PC;

// Key of the access password of the tax-file screens. Below 0x20, so every byte stays
// in its block of 32: printable text never scrambles to a line break, NUL or any
// other control character, and bytes from 0x80 up stay 8-bit bytes.
inline constexpr std::uint8_t kChaveSenhaSPED = 0x1A;
// The access password when none is stored (the default administrator's digits).
inline const QString kSenhaPadraoSPED = QStringLiteral("153");

// The scrambled form of an access password as config.ini keeps it: each WIN1252 byte
// of the text XOR kChaveSenhaSPED (CodificaXOR), given back as WIN1252 text. The same
// call unscrambles; a screen compares a typed password scrambled this way with
// TDmSPED::sSenhaAcesso.
QString EmbaralhaSenhaSPED(const QString& senha);

class TDmSPED {
public:
    // DataModuleCreate: the datasets on the main connection (gConexao), closed, and
    // the two builders.
    TDmSPED();
    // DataModuleDestroy: the EFD builder, then the EFD-Contribuicoes builder.
    ~TDmSPED();
    TDmSPED(const TDmSPED&) = delete;
    TDmSPED& operator=(const TDmSPED&) = delete;

    // --- datasets; read only, nothing is written through the providers
    // The company with its settings row (the config columns empty without one).
    const std::unique_ptr<TSQLQuery> QryEmpresa;
    const std::unique_ptr<TDataSetProvider> DspEmpresa;
    const std::unique_ptr<TClientDataSet> CdsEmpresa;
    const std::unique_ptr<TSQLQuery> QryContador;
    const std::unique_ptr<TDataSetProvider> DspContador;
    const std::unique_ptr<TClientDataSet> CdsContabil;
    // Customers of the period's authorised NF-e sales, one row per customer.
    const std::unique_ptr<TSQLQuery> QryClientes;
    const std::unique_ptr<TDataSetProvider> DspClientes;
    const std::unique_ptr<TClientDataSet> CdsClientes;
    // Suppliers of the period's purchases, one row per supplier and NF-e status.
    const std::unique_ptr<TSQLQuery> QryFornecedor;
    const std::unique_ptr<TDataSetProvider> DspFornecedor;
    const std::unique_ptr<TClientDataSet> CdsFornecedor;

    // --- settings of config.ini: zero, empty or false until LeIni runs
    int sCOD_VER = 0;
    int sCOD_FIN = 0;
    int sPERFIL = 0;
    int sINDICADOR = 0;
    QString sBUF_LINHA;
    QString sBUF_NOTA;
    QString sNOTA;
    QString sPATH;
    QString sCodRec;
    bool sTruncado = false;
    bool sExibeEFD = false;
    bool sExibeCont = false;
    // Always the scrambled form (EmbaralhaSenhaSPED), exactly as config.ini keeps it.
    QString sSenhaAcesso;
    int sCOD_VERPC = 0;
    int sSitEspecial = 0;
    int sIndicadorPC = 0;
    int sTpEscrituracao = 0;
    int sEscrituracao = 0;
    int sNatureza = 0;
    int sIncidencia = 0;
    int sAproCred = 0;
    int sContrApur = 0;
    int sEscrApur = 0;

    std::unique_ptr<TSPED_EFD> oSpedEFD;
    std::unique_ptr<TSPED_PC> oSpedPC;

    // --- openers: each reopens its dataset and returns whether a row came; database
    // errors reach the caller.
    bool Dados_Empresa(int pCodEmpresa);
    bool Dados_Contador(int pCodigo);
    // The period's dates go as date values, both ends included.
    bool Dados_Clientes(TDateTime pDatai, TDateTime pDataf, int pEmpresa);
    bool Dados_Fornecedores(TDateTime pDatai, TDateTime pDataf, int pEmpresa);

    // Whether the state registration is valid for the state (DmAcBr's validator, which
    // keeps these settings afterwards); any error of the validator gives false.
    bool Inscricao(const QString& Inscricao, const QString& UF);

    // Loads every setting from config.ini beside the executable; a missing file,
    // section or key gives its default. Writes nothing.
    void LeIni();
    // Stores every setting into config.ini; file errors reach the caller.
    void GravaIni();

private:
    std::unique_ptr<TIniFile> ArqIni; // only during LeIni and GravaIni
};

// Register 0100 (the accountant) is required in both EFD files, and with it the fields
// each layout requires: the accountant's name, CPF and CRC, and in EFD ICMS/IPI also
// the e-mail and the municipality. Without them the file is not started, rather than
// written with an empty or partial 0100: raises Exception saying what to register.
// CdsContabil may be null or closed, as when no accountant was found.
void ConfereContadorEFD(TDataSet* CdsContabil, bool icmsIpi);

// Created last at start-up; freed first when the program ends.
extern TDmSPED* DmSPED;
