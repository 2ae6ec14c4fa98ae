// The cash register of a test's child terminal (TerminalFilho): the virtual fiscal printer,
// whose files live in the executable's folder from one process to the next, the register's
// settings and the modules a sale reads.
#pragma once

#include <QString>
#include <memory>

class TDmAuxiliar;
class TDmClientes;
class TDmProdutos;
class TDmTrevolo;
class TECFVirtual;

class CaixaVirtual {
public:
    // On the printer component of DmAcBr, switched to the virtual printer and on, for `dm`:
    // company 1, sales numbered by sequence, no NFC-e, negative stock and amounts allowed,
    // prices kept; the point of sale its set-up wrote (001 before any), the printer's serial,
    // two decimals, cash as the printer's form 01; the company's settings read.
    explicit CaixaVirtual(TDmTrevolo& dm);
    // Clears the modules it published (DmAuxiliar, DmClientes, DmProdutos).
    ~CaixaVirtual();
    CaixaVirtual(const CaixaVirtual&) = delete;
    CaixaVirtual& operator=(const CaixaVirtual&) = delete;

    // A new printer with this serial (rates 01 of 18% and 02 of 7%) and the settings file
    // its set-up writes, of point of sale `caixa`.
    void Instala(const QString& serial, const QString& caixa);

    TECFVirtual& Impressora();

    // The settings file a register starts from (ArqVerifica.ini: two decimals, check
    // counter 0), written over any there.
    static void GravaArqVerificaInicial();

private:
    TDmTrevolo& m_dm;
    std::unique_ptr<TDmAuxiliar> m_aux;
    std::unique_ptr<TDmClientes> m_clientes;
    std::unique_ptr<TDmProdutos> m_produtos;
};
