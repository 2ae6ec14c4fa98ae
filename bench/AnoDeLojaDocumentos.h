// The documents of the year beside the shared coupons (bench/AnoDeLoja.h): NF-e sales,
// purchases from suppliers and service orders, with the tax columns the tax files read,
// and the customers and suppliers they name. Each benchmark program asks for its own
// counts and calls GeraDocumentosDoAno once, after GeraAnoDeLoja.
#pragma once

#include "AnoDeLoja.h"

// Adds sales, purchases, service orders and the contacts they point to, in the counts the struct
// gives, to a database that already holds the coupons. The generator sends one server-side block
// per kind of document and links the rows by arithmetic on the counter, without reading anything
// back. Contacts are numbered customers first and suppliers after, a split the purchases rely on.
// The order tables keep their rows, so the coupons must be there before the call, and a second
// call would insert the same order ids again.
struct TDocumentosDoAno {
    // Orders take ids from 1,000,001 and their items from 5,000,001. Service items start at
    // 6,000,001, so sales times items per sale must stay within 1,000,000. A count of 0 never
    // enters the loop and writes no row. Note 10 carries the extra charge of 5 alone; note 50 is
    // denied and carries it too, as 50 is also a multiple of 10.
    int vendasNFe = 0; // model 55, one in fifty denied, one in ten with other charges
    // The items are inserted before their order, whose value is the sum gathered over them. The
    // first sale, items 5,000,001 to 5,000,004, gives 1 x 6 + 2 x 7 + 3 x 8 + 1 x 9 = 53, with
    // quantity 1 + item mod 3 and price 5 + item mod 40.
    int itensPorVenda = 4;
    // Every third purchase has a null status, so purchase 60 is a return without one.
    int compras = 0; // one in twenty a return
    // The purchase header has fixed totals that fit ten items: 10 x 100 = 1000 of value, 10 x 12 =
    // 120 of ICMS, 10 x 7.6 = 76 of COFINS. Another count needs those literals changed with it.
    int itensPorCompra = 10;
    // Service orders take ids from 2,000,001, just above the range left to the NF-e sales.
    int servicos = 0; // under ISS
    // Two items of 50 make the header's fixed value of 100, and their ISS of 2.5 each makes its 5.
    int itensPorServico = 2;
    // These are contacts 1 to 200. Sale n names customer n mod 200 + 1, so sale 199 names 200 and
    // sale 200 goes back to 1. It must be above 0 once a sale or a service is asked for, since the
    // mod divides by it.
    int clientes = 200;
    // Purchase n names contact clientes + n mod fornecedores + 1: with the defaults, 201 for n =
    // 100 and 300 for n = 99.
    int fornecedores = 100;
};

// Empties the tables it fills and fills them; the coupons of the year get their delivery
// date and tax situations. Ids stay clear of the year's.
inline void GeraDocumentosDoAno(
    TSQLConnection* c, const TDocumentosDoAno& d, const TAnoDeLoja& a = TAnoDeLoja())
{
    // pedido and pedido_itens stay out of this list because they hold the coupons.
    for (const char* tabela : { "compras_itens", "compras", "contato", "classificacao" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    // Document n is dated n mod a.dias days after this, so the caller must pass the same year as
    // to GeraAnoDeLoja. With 365 days, document 1 falls on 2 January and document 365 on 1
    // January.
    const QString inicio = a.inicio.toString(QStringLiteral("yyyy-MM-dd"));
    // Class 1 is the one that coupons, NF-e sales and purchases refer to.
    c->ExecuteDirect(QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                    "apropriar_icms_ap) values (1, 'VENDAS', 1, 'N')"));
    // Class 4 is used by the service orders alone.
    c->ExecuteDirect(QStringLiteral("insert into classificacao (id, descricao, tipo, "
                                    "apropriar_icms_ap) values (4, 'SERVICOS', 4, 'S')"));
    // Customers get a CPF and suppliers a CNPJ, with n as the base number, so no two are alike.
    // For n = 1 the base is 000000001: 1 x 2 = 2 gives 11 - 2 = 9, then 1 x 3 + 9 x 2 = 21 leaves
    // 10 and gives 1, so 00000000191.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare doc varchar(14); %3 begin "
        "while (n <= %1) do begin if (n > %2) then begin doc = lpad(:n, 8, '0') || '0001'; "
        "%4 end else begin doc = lpad(:n, 9, '0'); %5 end "
        "insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, "
        "bairro_end, uf_end) values (:n, 'CONTATO ' || :n, :doc, 'ISENTO', '3550308', "
        "'RUA ' || :n, '1', 'CENTRO', 'SP'); n = n + 1; end end")
                         .arg(d.clientes + d.fornecedores)
                         .arg(d.clientes)
                         .arg(kVariaveisDigitos, kDigitosCNPJ, kDigitosCPF));

    // Coupons are numbered from 1 within their reduction, so the condition takes in all of them.
    c->ExecuteDirect(QStringLiteral("update pedido set data_entrega = data_pedido where coo > 0"));
    // This has no condition, so it must run before the sales and services are inserted; later it
    // would overwrite their own tax situations and amounts. Coupon item 1, 2 x 3.50, gets a total
    // of 7.
    c->ExecuteDirect(QStringLiteral(
        "update pedido_itens set cst = '000', cfop = '5102', cst_pis = '01', cst_cofins = "
        "'01', aliq_pis = 1.65, aliq_cofins = 7.6, valor_total = quantidade * valor, "
        "valor_pis = quantidade * valor * 0.0165, valor_cofins = quantidade * valor * 0.076"));

    // NF-e sales; one in fifty denied, one in ten with other charges.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "5000000; declare d timestamp; declare v double precision; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); v = 0; i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
        "      desconto, valor_total, cancelado, num_item, cst, cfop, cst_ipi, cst_pis, "
        "      cst_cofins, aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, "
        "      aliq_cofins, base_cofins, valor_cofins) values (:item, 1000000 + :n, "
        "      mod(:item * 7919, %5) + 1, 'ITEM ' || :item, 1 + mod(:item, 3), "
        "      5 + mod(:item, 40), 0, (1 + mod(:item, 3)) * (5 + mod(:item, 40)), 'N', :i, "
        "      case mod(:item, 4) when 0 then '060' else '000' end, "
        "      case mod(:item, 4) when 0 then '5405' else '5102' end, '99', "
        "      case mod(:item, 7) when 0 then '06' else '01' end, "
        "      case mod(:item, 7) when 0 then '06' else '01' end, 18, 10, 1.8, 1.65, 10, "
        "      0.17, 7.6, 10, 0.76); "
        "    v = v + (1 + mod(:item, 3)) * (5 + mod(:item, 40)); i = i + 1; end "
        "  insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "    data_pedido, data_entrega, modelo, confirmada, numero_doc, status_nfe, chave_nfe, "
        "    cancelado, valor, "
        "    valor_total, desconto, valor_outros, base_icms, valor_icms, valor_pis, "
        "    valor_cofins) values (1000000 + :n, mod(:n, %6) + 1, 1, 1, 1, :d, :d, '55', 'S', :n, "
        "    case mod(:n, 50) when 0 then '204' else '100' end, lpad(:n, 44, '3'), 'N', :v, "
        "    :v + case mod(:n, 10) when 0 then 5 else 0 end, 0, "
        "    case mod(:n, 10) when 0 then 5 else 0 end, :v, :v * 0.18, :v * 0.0165, "
        "    :v * 0.076); "
        "  n = n + 1; end end")
                         .arg(d.vendasNFe)
                         .arg(d.itensPorVenda)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(d.clientes));

    // Purchases from the suppliers, one in twenty a return.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "0; declare d timestamp; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); "
        "  insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, "
        "    data_compra, confirmada, status_nfe, devolucao, chave_nfe, cancelado, valor, "
        "    valor_total, desconto, valor_outros, base_icms, valor_icms, valor_ipi, "
        "    valor_pis, valor_cofins) values (:n, :n, %6 + mod(:n, %7) + 1, 1, 1, :d, 'S', "
        "    case mod(:n, 3) when 0 then null else '100' end, "
        "    case mod(:n, 20) when 0 then 'S' else 'N' end, lpad(:n, 44, '4'), 'N', 1000, "
        "    1000, 0, 0, 1000, 120, 0, 16.5, 76); "
        "  i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into compras_itens (id, idcompra, idproduto, descricao, quantidade, "
        "      valor, desconto, valor_total, cst, cfop, cst_ipi, cst_pis, cst_cofins, "
        "      aliq_icms, base_icms, valor_icms, aliq_pis, base_pis, valor_pis, aliq_cofins, "
        "      base_cofins, valor_cofins, cancelado) values (:item, :n, "
        "      mod(:item * 104729, %5) + 1, 'COMPRA ' || :item, 10, 10, 0, 100, '000', '1102', "
        "      null, '50', '50', 12, 100, 12, 1.65, 100, 1.65, 7.6, 100, 7.6, 'N'); "
        "    i = i + 1; end "
        "  n = n + 1; end end")
                         .arg(d.compras)
                         .arg(d.itensPorCompra)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(d.clientes)
                         .arg(d.fornecedores));

    // Service orders under ISS.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; declare i integer; declare item integer = "
        "6000000; declare d timestamp; begin "
        "while (n <= %1) do begin "
        "  d = dateadd(mod(:n, %3) day to cast('%4' as timestamp)); "
        "  insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "    data_pedido, data_entrega, numdav, coo, cancelado, valor, valor_total, desconto, "
        "    valor_outros, base_iss, valor_iss, base_pis, valor_pis, base_cofins, "
        "    valor_cofins) values (2000000 + :n, mod(:n, %6) + 1, 1, 4, 1, :d, :d, :n, :n, "
        "    'N', 100, 100, 0, 0, 100, 5, 100, 0.65, 100, 3); "
        "  i = 1; "
        "  while (i <= %2) do begin "
        "    item = item + 1; "
        "    insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, "
        "      desconto, valor_total, cancelado, num_item, aliq_iss, base_iss, valor_iss, "
        "      cst_pis, cst_cofins, aliq_pis, base_pis, valor_pis, aliq_cofins, base_cofins, "
        "      valor_cofins) values (:item, 2000000 + :n, mod(:item, %5) + 1, "
        "      'SERVICO ' || :item, 1, 50, 0, 50, 'N', :i, 5, 50, 2.5, '01', '01', 0.65, 50, "
        "      0.33, 3, 50, 1.5); "
        "    i = i + 1; end "
        "  n = n + 1; end end")
                         .arg(d.servicos)
                         .arg(d.itensPorServico)
                         .arg(a.dias)
                         .arg(inicio)
                         .arg(a.produtos)
                         .arg(d.clientes));
}
