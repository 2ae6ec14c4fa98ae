// The pharmacy-benefit request record: what the benefit service answered about one
// authorisation (its header and the medicines it covers) and the receipt of the sale.
#pragma once

#include "rtl/Currency.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One medicine the authorisation covers.
class TMedicamentos {
public:
    QString Ean() const { return m_ean; }
    void SetEan(const QString& value) { m_ean = value; }
    double Qtd_Autorizada() const { return m_qtdAutorizada; }
    void SetQtd_Autorizada(double value) { m_qtdAutorizada = value; }
    Currency Preco_Medio() const { return m_precoMedio; }
    void SetPreco_Medio(Currency value) { m_precoMedio = value; }
    Currency Preco_Venda() const { return m_precoVenda; }
    void SetPreco_Venda(Currency value) { m_precoVenda = value; }
    Currency Preco_AVista() const { return m_precoAVista; }
    void SetPreco_AVista(Currency value) { m_precoAVista = value; }
    // What the customer pays.
    Currency Preco_AReceber() const { return m_precoAReceber; }
    void SetPreco_AReceber(Currency value) { m_precoAReceber = value; }
    Currency Valor_Subsidio() const { return m_valorSubsidio; }
    void SetValor_Subsidio(Currency value) { m_valorSubsidio = value; }
    Currency Valor_Reembolso() const { return m_valorReembolso; }
    void SetValor_Reembolso(Currency value) { m_valorReembolso = value; }
    double Percentual_Repos() const { return m_percentualRepos; }
    void SetPercentual_Repos(double value) { m_percentualRepos = value; }
    double Percentual_VidaLink() const { return m_percentualVidaLink; }
    void SetPercentual_VidaLink(double value) { m_percentualVidaLink = value; }

private:
    QString m_ean;
    double m_qtdAutorizada = 0;
    Currency m_precoMedio;
    Currency m_precoVenda;
    Currency m_precoAVista;
    Currency m_precoAReceber;
    Currency m_valorSubsidio;
    Currency m_valorReembolso;
    double m_percentualRepos = 0;
    double m_percentualVidaLink = 0;
};

// The answer about one authorisation, with its medicines as owned items.
class TSolicitacao {
public:
    TSolicitacao() = default;
    TSolicitacao(const TSolicitacao&) = delete;
    TSolicitacao& operator=(const TSolicitacao&) = delete;

    QString Sequencia() const { return m_sequencia; }
    void SetSequencia(const QString& value) { m_sequencia = value; }
    QString Id_Funcao() const { return m_idFuncao; }
    void SetId_Funcao(const QString& value) { m_idFuncao = value; }
    // "OK" when the authorisation was accepted.
    QString Cod_Rdsposta() const { return m_codResposta; }
    void SetCod_Rdsposta(const QString& value) { m_codResposta = value; }
    QString Mensagem() const { return m_mensagem; }
    void SetMensagem(const QString& value) { m_mensagem = value; }
    QString Autorizacao() const { return m_autorizacao; }
    void SetAutorizacao(const QString& value) { m_autorizacao = value; }
    QString NSU_Autorizacao() const { return m_nsuAutorizacao; }
    void SetNSU_Autorizacao(const QString& value) { m_nsuAutorizacao = value; }
    QString CNPJ() const { return m_cnpj; }
    void SetCNPJ(const QString& value) { m_cnpj = value; }
    QString Plano_Convenio() const { return m_planoConvenio; }
    void SetPlano_Convenio(const QString& value) { m_planoConvenio = value; }
    QString Cod_Conveniado() const { return m_codConveniado; }
    void SetCod_Conveniado(const QString& value) { m_codConveniado = value; }
    QString Nome_Conveniado() const { return m_nomeConveniado; }
    void SetNome_Conveniado(const QString& value) { m_nomeConveniado = value; }
    QString Tipo_Autorizacao() const { return m_tipoAutorizacao; }
    void SetTipo_Autorizacao(const QString& value) { m_tipoAutorizacao = value; }
    // The lines of the receipt printed with the coupon; owned by the request.
    QStringList& ComprovanteVinculado() { return m_comprovanteVinculado; }
    const QStringList& ComprovanteVinculado() const { return m_comprovanteVinculado; }

    // The medicines; Items(i) and SetItem(i, ...) need 0 <= i < Count().
    int Count() const { return static_cast<int>(m_itens.size()); }
    TMedicamentos* Items(int index) const;
    // Replaces item `index` by a copy of `value`.
    void SetItem(int index, const TMedicamentos& value);
    // A new empty medicine at the end, owned by the request.
    TMedicamentos* Add();
    // Removes every medicine; the receipt stays.
    void Clear() { m_itens.clear(); }

private:
    QString m_sequencia;
    QString m_idFuncao;
    QString m_codResposta;
    QString m_mensagem;
    QString m_autorizacao;
    QString m_nsuAutorizacao;
    QString m_cnpj;
    QString m_planoConvenio;
    QString m_codConveniado;
    QString m_nomeConveniado;
    QString m_tipoAutorizacao;
    QStringList m_comprovanteVinculado;
    std::vector<std::unique_ptr<TMedicamentos>> m_itens;
};
