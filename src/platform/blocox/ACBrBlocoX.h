// The Bloco X component: the stock and Z-reduction documents of the Bloco X layout,
// written as XML and signed with the certificate of the store.
#pragma once

#include "dfe/ACBrDFe.h"
#include "rtl/SysUtils.h"
#include "rtl/TDateTime.h"

#include <QString>
#include <deque>

// Kind of a product code; the program only writes its own codes.
enum TACBrBlocoXTipoCodigo { tpcProprio };
// Who produced the goods: the establishment itself or third parties.
enum TACBrBlocoXIppt { ipptProprio, ipptTerceiros };
enum TACBrBlocoXSituacaoTributaria {
    stIsento,
    stNaoTributado,
    stSubstTributaria,
    stTributado,
    stISSQN
};

// A failure of the component (certificate, signature, file); the text never holds
// the certificate password.
class EACBrBlocoXException : public Exception {
public:
    using Exception::Exception;
};

struct TACBrBlocoXCodigo {
    TACBrBlocoXTipoCodigo Tipo = tpcProprio;
    QString Numero;
};

struct TACBrBlocoXProduto {
    TACBrBlocoXCodigo Codigo;
    QString Descricao;
    double Quantidade = 0.0;
    QString Unidade;
    double ValorUnitario = 0.0;
    // Stock file only
    TACBrBlocoXIppt Ippt = ipptProprio;
    TACBrBlocoXSituacaoTributaria SituacaoTributaria = stTributado;
    double Aliquota = 0.0;
    bool IndicadorArredondamento = false;
};

// A list whose items keep their place while others are added.
template <typename T> class TACBrBlocoXLista {
public:
    void Clear() { m_itens.clear(); }
    T& Add() { return m_itens.emplace_back(); }
    int Count() const { return static_cast<int>(m_itens.size()); }
    const T& operator[](int i) const { return m_itens.at(static_cast<size_t>(i)); }
    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }

private:
    std::deque<T> m_itens;
};

using TACBrBlocoXProdutos = TACBrBlocoXLista<TACBrBlocoXProduto>;

struct TACBrBlocoXTotalizadorParcial {
    QString Identificacao;
    double Valor = 0.0;
    TACBrBlocoXProdutos Produtos;
};

struct TACBrBlocoXEstabelecimento {
    QString Ie;
    QString Cnpj;
    QString NomeEmpresarial;
};

struct TACBrBlocoXPafECF {
    QString Versao;
    QString NumeroCredenciamento;
    QString NomeComercial;
    QString NomeEmpresarialDesenvolvedor;
    QString CnpjDesenvolvedor;
};

struct TACBrBlocoXECF {
    QString NumeroFabricacao;
    QString Tipo;
    QString Marca;
    QString Modelo;
    QString Versao;
};

class TACBrBlocoX;

class TACBrBlocoXEstoque {
public:
    explicit TACBrBlocoXEstoque(const TACBrBlocoX& owner)
        : m_owner(owner)
    {
    }
    TDateTime DataReferenciaInicial;
    TDateTime DataReferenciaFinal;
    TACBrBlocoXProdutos Produtos;

    // The document as written, before any signature.
    QByteArray GerarXML() const;
    // Writes the document to FileName (beside first, then renamed over it), signed
    // when Assinar; raises EACBrBlocoXException leaving no file.
    void SaveToFile(const QString& FileName, bool Assinar) const;

private:
    const TACBrBlocoX& m_owner;
};

class TACBrBlocoXReducoesZ {
public:
    explicit TACBrBlocoXReducoesZ(const TACBrBlocoX& owner)
        : m_owner(owner)
    {
    }
    TDateTime DataReferencia;
    int CRZ = 0;
    int COO = 0;
    int CRO = 0;
    double VendaBrutaDiaria = 0.0;
    double GT = 0.0;
    TACBrBlocoXLista<TACBrBlocoXTotalizadorParcial> TotalizadoresParciais;

    QByteArray GerarXML() const;
    void SaveToFile(const QString& FileName, bool Assinar) const;

private:
    const TACBrBlocoX& m_owner;
};

class TACBrBlocoX : public TACBrDFe {
public:
    TACBrBlocoXEstabelecimento Estabelecimento;
    TACBrBlocoXPafECF PafECF;
    TACBrBlocoXECF ECF;
    TACBrBlocoXEstoque Estoque { *this };
    TACBrBlocoXReducoesZ ReducoesZ { *this };
};
