-- One day of consumer sales for company 1, 15 March 2024: printer ECF-1 reduced once over
-- COO 10 and 11. Coupon 10: 2 x 9101 = 50,00 at 18 % and 1 x 9102 = 30,00 at 12 %, less
-- a discount of 8,00; coupon 11: 1 x 9103 = 10,00 under substitution. Sales note 000020
-- of model 2: 1 x 9101 = 20,00 at 18 %, ICMS 3,60.
insert into registro60m (id, data_movimento, seriaecf, caixa, contador_reinicio, contador_reducao, coo_inicial, coo_final, venda_bruta, grande_total, idempresa) values (1, '2024-03-15', 'ECF-1', '001', 1, 20, 10, 11, 90, 10000, 1);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (1, 1, '1800', 45);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (2, 1, '1200', 27);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (3, 1, 'F', 10);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, ccf, numserieecf, cancelado, valor_total, desconto, acrescimo) values (501, 902, 1, 1, 1, '2024-03-15', 10, 1, 'ECF-1', 'N', 72, 8, 0);
insert into pedido_itens (id, idpedido, idproduto, unidade, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (51, 501, 9101, 'UN', 2, 50, '000', '5102', 18, 'N');
insert into pedido_itens (id, idpedido, idproduto, unidade, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (52, 501, 9102, 'KG', 1, 30, '000', '5102', 12, 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, ccf, numserieecf, cancelado, valor_total, desconto, acrescimo) values (502, 902, 1, 1, 1, '2024-03-15', 11, 2, 'ECF-1', 'N', 10, 0, 0);
insert into pedido_itens (id, idpedido, idproduto, unidade, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (53, 502, 9103, 'CX', 1, 10, '060', '5405', 0, 'N');
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (1, '2024-03-15', '000020', 'D', '02', 9101, 1, 20, 20, 1, null, '000', '5102', 18, 20, 3.6, 0, 0);
