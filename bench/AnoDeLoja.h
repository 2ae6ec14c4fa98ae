// A year of a busy store, generated inside the database for the tax and PAF-ECF file
// benchmarks: products, coupons with their items, Z reductions with their totalizers and
// model-02 notes. Each benchmark program includes it and calls GeraAnoDeLoja once.
#pragma once

#include "db/SqlExpr.h"
#include "support/AmbienteBench.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

// In the test command's tiny run (BenchPequeno) a few days of a small store.
struct TAnoDeLoja {
    int caixas = 2;
    int dias = Tamanho(365, 3); // caixas x dias reductions
    int totalizadores = 8; // per reduction
    int cupons = Tamanho(250000, 30);
    int itensPorCupom = 4;
    int produtos = Tamanho(5000, 40);
    int notasModelo2 = Tamanho(20000, 12); // registro61 rows, of register 001
    QDate inicio = QDate(2023, 1, 1);
};

// The busy store's year, or a smaller store's when PELK_ANO_CUPONS gives the year's
// coupons (a tenth: 25000): the year files whose memory does not grow with the documents
// reach the same peak for both.
inline TAnoDeLoja AnoDoAmbiente()
{
    TAnoDeLoja a;
    if (const int cupons = qEnvironmentVariableIntValue("PELK_ANO_CUPONS"); cupons > 0)
        a.cupons = cupons;
    return a;
}

// Statements of an execute block that append to `doc` (8 digits and a branch, or 9
// digits) the two check digits of a CNPJ or a CPF, and the variables they need.
inline const QLatin1String kVariaveisDigitos(
    "declare i integer; declare s integer; declare dv integer; declare k integer;");
inline const QLatin1String kDigitosCNPJ(
    "k = 0; while (k < 2) do begin s = 0; i = 1; while (i <= char_length(doc)) do begin "
    "s = s + cast(substring(doc from i for 1) as integer) * (mod(char_length(doc) - i, 8) + 2); "
    "i = i + 1; end dv = mod(s, 11); if (dv < 2) then dv = 0; else dv = 11 - dv; "
    "doc = doc || dv; k = k + 1; end");
inline const QLatin1String kDigitosCPF(
    "k = 0; while (k < 2) do begin s = 0; i = 1; while (i <= char_length(doc)) do begin "
    "s = s + cast(substring(doc from i for 1) as integer) * (char_length(doc) - i + 2); "
    "i = i + 1; end dv = mod(s, 11); if (dv < 2) then dv = 0; else dv = 11 - dv; "
    "doc = doc || dv; k = k + 1; end");

// Empties the tables it fills and fills them; the rows are of company 1, the registers
// are "001", "002", ... with printers "BE0001", "BE0002", ...
inline void GeraAnoDeLoja(TSQLConnection* c, const TAnoDeLoja& a = TAnoDeLoja())
{
    for (const char* tabela :
        { "registro60a", "registro60m", "registro61", "pedido_itens", "pedido", "produtos" })
        c->ExecuteDirect(QStringLiteral("delete from ") + QLatin1String(tabela));
    const QString inicio = a.inicio.toString(QStringLiteral("yyyy-MM-dd"));

    // Products in the five tax classes.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare p integer = 1; begin while (p <= %1) do begin "
        "insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, "
        "codigo_ncm) values (:p, 'PRODUTO ' || :p, '789' || lpad(:p, 10, '0'), 'UN', "
        "case mod(:p, 5) when 2 then 18 when 4 then 5 else 0 end, mod(:p, 5), '22021000'); "
        "p = p + 1; end end")
                         .arg(a.produtos));

    // Coupons spread evenly over the reductions, each reduction with its totalizers.
    c->ExecuteDirect(QStringLiteral(
        "execute block as "
        "declare dia integer = 0; declare cx integer; declare r integer = 0; "
        "declare k integer; declare n integer; declare i integer; declare t integer; "
        "declare ped integer = 0; declare item integer = 0; declare d timestamp; "
        "declare venda double precision; declare gt double precision = 0; "
        "begin while (dia < %1) do begin "
        "  d = dateadd(dia day to cast('%7' as timestamp)); cx = 1; "
        "  while (cx <= %2) do begin "
        "    n = (%3 * (r + 1)) / (%1 * %2) - (%3 * r) / (%1 * %2); k = 0; venda = 0; "
        "    while (k < n) do begin "
        "      ped = ped + 1; k = k + 1; "
        "      insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, "
        "        data_pedido, caixa, coo, confirmada, cancelado) values (:ped, 1, 1, 1, 1, "
        "        :d, lpad(:cx, 3, '0'), :k, 'S', 'N'); "
        "      i = 1; "
        "      while (i <= %4) do begin "
        "        item = item + 1; "
        "        insert into pedido_itens (id, idpedido, idproduto, quantidade, valor, "
        "          desconto, cancelado, num_item, aliq_icms, aliq_ipi, reducao_base, "
        "          base_icms_st) values (:item, :ped, mod(:item * 7919, %5) + 1, "
        "          1 + mod(:item, 3), 2.5 + mod(:item, 40), 0, 'N', :i, 18, 0, 0, 0); "
        "        venda = venda + (1 + mod(:item, 3)) * (2.5 + mod(:item, 40)); "
        "        i = i + 1; end "
        "    end "
        "    r = r + 1; gt = gt + venda; "
        "    insert into registro60m (id, data_emissao, hora_emissao, data_movimento, "
        "      seriaecf, caixa, coo_inicial, coo_final, contador_reducao, "
        "      contador_reinicio, venda_bruta, grande_total, idempresa) values (:r, "
        "      dateadd(22 hour to :d), dateadd(22 hour to :d), :d, 'BE' || lpad(:cx, 4, '0'), "
        "      lpad(:cx, 3, '0'), 1, :k, :r, 1, :venda, :gt, 1); "
        "    t = 1; "
        "    while (t <= %6) do begin "
        "      insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values "
        "        ((:r - 1) * %6 + :t, :r, case :t when 1 then '1800' when 2 then '0700' "
        "        when 3 then 'F' when 4 then 'I' when 5 then 'N' when 6 then 'CANC' "
        "        when 7 then 'DESC' else 'OPNF' end, :venda / %6); "
        "      t = t + 1; end "
        "    cx = cx + 1; end "
        "  dia = dia + 1; end "
        "end")
                         .arg(a.dias)
                         .arg(a.caixas)
                         .arg(a.cupons)
                         .arg(a.itensPorCupom)
                         .arg(a.produtos)
                         .arg(a.totalizadores)
                         .arg(inicio));

    // Model-02 notes of register 001, a few per day, one item each.
    c->ExecuteDirect(QStringLiteral(
        "execute block as declare n integer = 1; begin while (n <= %1) do begin "
        "insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, "
        "valor, total, caixa, idempresa, aliq_icms) values (:n, "
        "dateadd(mod(:n, %2) day to cast('%4' as timestamp)), lpad(:n, 6, '0'), 'D', "
        "mod(:n * 31, %3) + 1, 1, 10, 10, '001', 1, 18); n = n + 1; end end")
                         .arg(a.notasModelo2)
                         .arg(a.dias)
                         .arg(a.produtos)
                         .arg(inicio));
}
