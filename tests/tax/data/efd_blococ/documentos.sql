-- Block C consumer sales of March 2024 for company 1. Sales notes: 000010 of the 5th
-- (two lines), 000011 of the 5th, a second 000010 on the 6th and one of company 2.
-- Manual model-2D notes: 301 to an unnamed buyer, 302 without a number. Printers
-- ECF-A and ECF-B each reduced on the 5th with COO 100 in common: coupon 401 of 60
-- and 40 less 5, coupon 402 without taxed items, coupon 403 of ECF-B.
insert into empresa (id, razao_social, cnpj_cpf, uf) values (1, 'Restaurante Teste Ltda', '11.222.333/0001-81', 'SP');
insert into contato (id, nome, cnpj_cpf, uf_end) values (902, 'Cliente', '12345678909', 'SP');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9101, 'PRATO FEITO', 'UN', '21069090');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9102, 'REFRIGERANTE', 'LT', '22021000');
insert into classificacao (id, descricao, apropriar_icms_ap) values (1, 'Vendas', 'N');
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (1, '2024-03-05', '000010', 'D', '02', 9101, 2, 5, 10, 1, 902, '000', '5102', 18, 10, 1.8, 0.1, 0.5);
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (2, '2024-03-05', '000010', 'D', '02', 9102, 1, 20, 20, 1, 902, '060', '5405', 0, 0, 0, 0.2, 1);
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (3, '2024-03-05', '000011', 'D', '02', 9101, 1, 10, 10, 1, null, '000', '5102', 18, 10, 1.8, 0, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (4, '2024-03-06', '000010', 'D', '02', 9101, 1, 10, 10, 1, null, '000', '5102', 18, 10, 1.8, 0, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, modelo, idproduto, quantidade, valor, total, idempresa, id_cliente, cst, cfop, aliq_icms, base_icms, valor_icms, valor_pis, valor_cofins) values (5, '2024-03-05', '000010', 'D', '02', 9101, 7, 10, 70, 2, null, '000', '5102', 18, 70, 12.6, 0, 0);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, modelo, notamanual, cnpjcpf, cancelado, valor_total) values (301, 902, 1, 1, 1, '2024-03-07', '55', '2D', 'S', '11111111111', 'N', 50);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, aliq_icms) values (31, 301, 9101, 3, 30, '000', 18);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, aliq_icms) values (32, 301, 9102, 2, 20, '040', 0);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, numero_doc, modelo, notamanual, cnpjcpf, cancelado, valor_total) values (302, 902, 1, 1, 1, '2024-03-07', '', '2D', 'S', '', 'N', 10);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, aliq_icms) values (33, 302, 9101, 1, 10, '000', 18);
insert into registro60m (id, data_movimento, seriaecf, caixa, contador_reinicio, contador_reducao, coo_inicial, coo_final, venda_bruta, grande_total, idempresa) values (1, '2024-03-05', 'ECF-A', '001', 1, 5, 100, 102, 475, 5000, 1);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (1, 1, 'F', 100);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (2, 1, 'I', 50);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (3, 1, '1800', 300);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (4, 1, 'CANC', 0);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (5, 1, '01T1200', 20);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (6, 1, 'Can-T', 5);
insert into registro60m (id, data_movimento, seriaecf, caixa, contador_reinicio, contador_reducao, coo_inicial, coo_final, venda_bruta, grande_total, idempresa) values (2, '2024-03-05', 'ECF-B', '002', 1, 9, 100, 100, 10, 900, 1);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (7, 2, '1200', 10);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, ccf, numserieecf, cancelado, valor_total, desconto, acrescimo, cnpjcpf, cliente) values (401, 902, 1, 1, 1, '2024-03-05', 100, 1, 'ECF-A', 'N', 95, 5, 0, '12345678909', 'Cliente');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (41, 401, 9101, 6, 60, '000', '5102', 18, 'N');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (42, 401, 9102, 4, 40, '000', '5102', 18, 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, ccf, numserieecf, cancelado, valor_total, desconto, acrescimo) values (402, 902, 1, 1, 1, '2024-03-05', 101, 2, 'ECF-A', 'N', 20, 0, 0);
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (43, 402, 9102, 2, 20, '060', '5405', 0, 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, ccf, numserieecf, cancelado, valor_total, desconto, acrescimo, cnpjcpf) values (403, 902, 1, 1, 1, '2024-03-05', 100, 1, 'ECF-B', 'N', 10, 0, 0, '11111111111');
insert into pedido_itens (id, idpedido, idproduto, quantidade, valor_total, cst, cfop, aliq_icms, cancelado) values (44, 403, 9101, 1, 10, '000', '5102', 12, 'N');
