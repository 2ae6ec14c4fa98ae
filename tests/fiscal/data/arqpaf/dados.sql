-- The PAF-ECF report file of March 2024 of a restaurant that also sells fuel. Every row
-- is stamped after loading; the rows the notes call tampered are changed afterwards.
insert into empresa (id, razao_social, cnpj_cpf, inscricao_rg, insc_munic) values (1, 'RESTAURANTE E POSTO BOM PRATO LTDA', '12345678000195', '123456789110', '98765');
insert into dados_tecnicos (id, cnpj, inscest, inscmun, empresa, nr_laudo_tecnico, denominacao, versao, md5, versao_erpafecf, data_estoque, hora_estoque) values (1, '11.222.333/0001-81', '111.222.333', '4455', 'SOFTHOUSE DESENVOLVIMENTO DE SISTEMAS COMERCIAIS LTDA', 'LAU0001', 'PELK COMANDA', '1.0.3', '0123456789ABCDEF0123456789ABCDEF', '02.06', '2024-03-31', '2024-03-31 18:30:15');
insert into dados_pdv (caixa, descricao, serial_ecf, ativo, letra_add, modelo_ecf, tipo_ecf, marca_ecf, versao_ecf, data_sb, hora_sb, idempresa) values ('001', 'CAIXA 1', 'BE0101', 'T', 'A', 'MP-4000 TH FI', 'ECF-IF', 'BEMATECH', '01.00.02', '2020-01-10', '10:20:30', 1);
-- Five products: rate 17 taxed, rate 7.6 with a short EAN, substitution (tampered
-- later), service tax (4), and a taxation code the file does not know (7).
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, preco_venda, estoque, codigo_ncm) values (1, 'ARROZ AGULHINHA 5KG', '7891234567895', 'UN', 17, 2, 25.9, 10, '10063021');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, preco_venda, estoque, codigo_ncm) values (2, 'FEIJAO CARIOCA', '123', 'KG', 7.6, 2, 8.5, 0, '07133399');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, preco_venda, estoque, codigo_ncm) values (3, 'REFRIGERANTE LATA', '7890000000028', 'UN', 0, 1, 5, -2.5, '22021000');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, preco_venda, estoque, codigo_ncm) values (4, 'TAXA DE ENTREGA', '7890000000042', 'UN', 5, 4, 3, 1, '00000000');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, preco_venda, estoque, codigo_ncm) values (5, 'PRODUTO DE CODIGO ESTRANHO', '7890000000059', 'UN', 12, 7, 1, 3, '49019900');
insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia) values (1, 1, 1, 10, 12.5);
insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia) values (2, 2, 2, 10, 99);
-- Day totals per payment means: the card row is tampered later; April is outside.
insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values (1, '2024-03-05', 'DINHEIRO', 1, 150.75);
insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values (2, '2024-03-06', 'CARTAO', 2, 80);
insert into paf_registro_a2 (id, data_movimento, descricao, cod_tipo, valor) values (3, '2024-04-01', 'DINHEIRO', 1, 10);
-- DAVs: 123 never became a coupon; 124 did (COO 57) and is tampered later. Cancelled,
-- unconfirmed, out-of-period and numberless ones are left out of the file.
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (10, '10', 1, 1, 1, 1, '2024-03-10', '2024-03-10', 'S', 'N', 44.4, 44.4, 0, 0, 'S', '123', 'JOAO DA SILVA', '12345678909', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (11, '11', 1, 1, 1, 1, '2024-03-11', '2024-03-11', 'S', 'N', 30.9, 30.9, 57, 12, 'S', '124', 'MARIA DE LOURDES SOUZA E SILVA MONTEIRO DE CASTRO', '', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (12, '12', 1, 1, 1, 1, '2024-03-12', '2024-03-12', 'S', 'S', 5, 5, 0, 0, 'S', '125', 'CANCELADO', '', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (13, '13', 1, 1, 1, 1, '2024-03-12', '2024-03-12', 'N', 'N', 5, 5, 0, 0, 'S', '126', 'NAO CONFIRMADO', '', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (14, '14', 1, 1, 1, 1, '2024-02-28', '2024-02-28', 'S', 'N', 5, 5, 0, 0, 'S', '127', 'FORA DO PERIODO', '', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, numdav, cliente, cnpjcpf, caixa) values (15, '15', 1, 1, 1, 1, '2024-03-12', '2024-03-12', 'S', 'N', 5, 5, 0, 0, 'S', '', 'SEM NUMERO', '', '001');
-- An NFC-e order, number 45, with a coupon counter.
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, valor_total, coo, ccf, dav, modelo, numero_doc, cliente, cnpjcpf, caixa) values (20, '20', 1, 1, 1, 1, '2024-03-15', '2024-03-15', 'S', 'N', 25.9, 25.9, 88, 0, 'N', '65', '45', 'CONSUMIDOR', '98765432100', '001');
-- Items: rice in three orders (one product sold three times), beans with a short EAN
-- and tampered later, a cancelled service-tax item, a substitution item.
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (100, 10, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (101, 10, 2, 2, '123', 'FEIJAO CARIOCA', 1.5, 8.5, 0.25, 0.5, 13, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (102, 10, 4, 3, '7890000000042', 'TAXA DE ENTREGA', 1, 3, 0, 0, 3, 'S');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (103, 11, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (104, 11, 3, 2, '7890000000028', 'REFRIGERANTE LATA', 1, 5, 0, 0, 5, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (105, 20, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (106, 12, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 5, 0, 0, 5, 'N');
-- Fuel: two tanks, two pumps, nozzles 01 and 02 (03 was deleted, its fueling stays).
insert into tanques_abastec (id, tanque_numero, id_produto, descricao) values (1, 1, 1, 'TANQUE GASOLINA');
insert into tanques_abastec (id, tanque_numero, id_produto, descricao) values (2, 2, 1, 'TANQUE DIESEL');
insert into bombas_abastec (id, descricao, bomba_numero) values (1, 'BOMBA 1', 1);
insert into bombas_abastec (id, descricao, bomba_numero) values (2, 'BOMBA 2', 2);
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo) values (1, 1, 1, '01', 'S');
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, ativo) values (2, 2, 2, '02', 'S');
insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, cnpj, cpf, num_lacre_out, num_lacre_in, encerrante_out, encerrante_in) values (1, 1, 1, 1, '2024-03-15', '2024-03-15 14:20:00', 'TROCA DE LACRE APOS MANUTENCAO PREVENTIVA BOMBA 12', '11.222.333/0001-81', '123.456.789-09', 'L0001', 'L0002', 1000.5, 1000.5);
insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, cnpj, cpf, num_lacre_out, num_lacre_in, encerrante_out, encerrante_in) values (2, 1, 1, 1, '2024-04-02', '2024-04-02 10:00:00', 'FORA DO PERIODO', '', '', '', '', 0, 0);
insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, status_abastec, descricao, idproduto, data_abast, hora_abastec) values (1, '01', '2024-03-10', '2024-03-10 08:15:00', 1250.5, 40, 5.5, 220, 1, 'GASOLINA COMUM ADITIVADA', 1, '2024-03-10', '2024-03-10 08:15:00');
insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, status_abastec, descricao, idproduto, data_abast, hora_abastec) values (2, '02', '2024-03-10', '2024-03-10 09:00:00', 500, 20, 5.5, 110, 2, 'DIESEL S10', 1, '2024-03-10', '2024-03-10 09:00:00');
insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, status_abastec, notafiscal_num, descricao, idproduto, data_abast, hora_abastec) values (3, '01', '2024-03-11', '2024-03-11 10:00:00', 1260.5, 10, 5.5, 55, 3, '123', 'GASOLINA COMUM ADITIVADA', 1, '2024-03-11', '2024-03-11 10:00:00');
insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, status_abastec, coo_cupom, numserieecf, data_emissao, hora_emissao, descricao, idproduto, data_abast, hora_abastec) values (4, '02', '2024-03-11', '2024-03-11 09:00:00', 505.5, 5.5, 5.5, 30.25, 4, 77, 'BE0101', '2024-03-11', '2024-03-11 09:00:05', 'DIESEL S10', 1, '2024-03-11', '2024-03-11 08:59:00');
insert into abastecimentos (id, num_bico, data, hora, encerrante, litros, preco_unit, valor_total, status_abastec, descricao, idproduto, data_abast, hora_abastec) values (5, '03', '2024-03-12', '2024-03-12 11:00:00', 300, 1, 5.5, 5.5, 1, 'ETANOL', 1, '2024-03-12', '2024-03-12 11:00:00');
-- Restaurant: table 5 open without a check, table M12 open with check COO 345; one
-- closed table and one opened before the period.
insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa, coo) values (1, 1, '2024-03-20', '2024-03-20 12:30:00', 42.5, 0, '5', 0);
insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa, coo) values (2, 2, '2024-03-21', '2024-03-21 13:05:09', 10, 0, 'M12', 345);
insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa, coo) values (3, 3, '2024-03-21', '2024-03-21 13:00:00', 25.9, 3, '7', 0);
insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa, coo) values (4, 4, '2024-02-28', '2024-02-28 20:00:00', 25.9, 0, '8', 0);
insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) values (1, 1, 1, 1.5, 25, 37.5, 'N');
insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) values (2, 1, 3, 1, 5, 5, 'S');
insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) values (3, 2, 4, 2, 5, 10, 'N');
insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) values (4, 3, 1, 1, 25.9, 25.9, 'N');
insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total, cancelado) values (5, 4, 1, 1, 25.9, 25.9, 'N');
-- The printers' movement. A second cash register whose printer has no letter and no
-- basic-software date.
insert into dados_pdv (caixa, descricao, serial_ecf, ativo, letra_add, modelo_ecf, tipo_ecf, marca_ecf, versao_ecf, data_sb, hora_sb, idempresa) values ('002', 'CAIXA 2', 'BE0202', 'F', '', 'MP-2100 TH FI', 'ECF-IF', 'BEMATECH', '01.00.01', null, '00:00:00', 1);
-- Two reductions per register; the second of register 001 came from an EFD file.
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (1, '2024-03-05', '2024-03-05 22:00:01', '2024-03-05', 'BE0101', '001', 50, 60, 10, 1, 120.5, 5000, 1);
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (2, '2024-03-06', '2024-03-06 22:10:00', '2024-03-06', 'BE0101', '001', 61, 70, 11, 1, 80, 5080, 1);
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (3, '2024-03-05', '2024-03-05 21:00:00', '2024-03-05', 'BE0202', '002', 10, 20, 3, 2, 50, 900, 1);
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (4, '2024-03-07', '2024-03-07 21:00:00', '2024-03-07', 'BE0202', '002', 21, 25, 4, 2, 0, 900, 1);
insert into registro60m (id, data_emissao, hora_emissao, data_movimento, seriaecf, caixa, coo_inicial, coo_final, contador_reducao, contador_reinicio, venda_bruta, grande_total, idempresa) values (5, '2024-04-01', '2024-04-01 21:00:00', '2024-04-01', 'BE0202', '002', 26, 30, 5, 2, 10, 910, 1);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (1, 1, '1800', 60);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (2, 1, 'OPNF', 5);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (3, 1, 'CANC', 3);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (4, 1, 'desc', 1.5);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (5, 1, 'F', 40);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (6, 1, 'N', 10);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (7, 1, 'I', 5);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (8, 1, 'AT', 0.5);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (9, 2, '01T1700', 70);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (10, 2, 'F1', 10);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (11, 2, 'Can-T', 2);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (12, 3, '1700', 50);
insert into registro60a (id, id_reg60m, aliquota_trib, totalizador) values (13, 4, 'ACRE', 1);
-- Coupons: an identified one of register 001 with five kinds of item, an unidentified
-- cancelled one with an increase, one of register 002; an NFC-e and an order without
-- a coupon number stay out of R04, R05 and R07.
insert into contato (id, nome, cnpj_cpf) values (901, 'CLIENTE DA NOTA', '98.765.432/0001-98');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, desconto, acrescimo, valor_total, coo, ccf, dav, modelo, cliente, cnpjcpf, caixa, numserieecf) values (30, '30', 1, 1, 1, 1, '2024-03-06', '2024-03-06', 'S', 'N', 63.9, 1, 0, 62.9, 61, 21, 'N', '2D', 'CLIENTE IDENTIFICADO', '12345678909', '001', 'BE0101');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, desconto, acrescimo, valor_total, coo, ccf, dav, modelo, cliente, cnpjcpf, caixa, numserieecf) values (31, '31', 1, 1, 1, 1, '2024-03-06', '2024-03-06', 'S', 'S', 1, 0, 2, 3, 62, 22, 'N', '2D', 'CONSUMIDOR', ' 11111111111 ', '001', 'BE0101');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, desconto, acrescimo, valor_total, coo, ccf, dav, modelo, cliente, cnpjcpf, caixa, numserieecf) values (32, '32', 1, 1, 1, 1, '2024-03-07', '2024-03-07', 'S', 'N', 25.9, 0, 0, 25.9, 21, 5, 'N', '2D', 'OUTRO CLIENTE', '12345678909', '002', 'BE0202');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, desconto, acrescimo, valor_total, coo, ccf, dav, modelo, numero_doc, cliente, cnpjcpf, caixa) values (33, '33', 1, 1, 1, 1, '2024-03-06', '2024-03-06', 'S', 'N', 5, 0, 0, 5, 90, 0, 'N', '65', '46', 'NFCE', '12345678909', '001');
insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, confirmada, cancelado, valor, desconto, acrescimo, valor_total, coo, ccf, dav, modelo, cliente, cnpjcpf, caixa) values (34, '34', 1, 1, 1, 1, '2024-03-06', '2024-03-06', 'S', 'N', 5, 0, 0, 5, 0, 0, 'N', '2D', 'SEM CUPOM', '12345678909', '001');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (300, 30, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (301, 30, 3, 2, '7890000000028', 'REFRIGERANTE LATA', 2, 5, 0, 0, 10, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (302, 30, 4, 3, '7890000000042', 'TAXA DE ENTREGA', 1, 3, 0, 0, 3, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (303, 30, 2, 4, '123', 'FEIJAO CARIOCA', 2.5, 8.5, 1, 0, 20.25, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (304, 30, 1, 5, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'S');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (310, 31, 5, 1, '7890000000059', 'PRODUTO DE CODIGO ESTRANHO', 1, 1, 0, 2, 3, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (320, 32, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 25.9, 0, 0, 25.9, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (330, 33, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 5, 0, 0, 5, 'N');
insert into pedido_itens (id, idpedido, idproduto, num_item, ean13, descricao, quantidade, valor, desconto, acrescimo, valor_total, cancelado) values (340, 34, 1, 1, '7891234567895', 'ARROZ AGULHINHA 5KG', 1, 5, 0, 0, 5, 'N');
insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, tipo_documento, descricao) values (1, 30, 1, 70, 7.1, 0, 'DINHEIRO');
insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, tipo_documento, descricao) values (2, 31, 2, 3, 0, 1, 'CARTAO CREDITO');
insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, tipo_documento, descricao) values (3, 32, 1, 30, 4.1, 0, 'DINHEIRO');
insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, tipo_documento, descricao) values (4, 33, 1, 5, 0, 0, 'DINHEIRO');
-- Other documents: a management report, a withdrawal (no GRG), a reading "RV" left out,
-- and one of register 002 whose serial comes from its coupon.
insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values (1, 63, 5, 2, 0, 'RG', '2024-03-06', '2024-03-06 10:00:00', '001', 1);
insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values (2, 64, 6, 3, 1, 'CN', '2024-03-06', '2024-03-06 10:05:00', '001', 1);
insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values (3, 65, 7, 4, 0, 'RV', '2024-03-06', '2024-03-06 10:10:00', '001', 1);
insert into controledocecf (id, coo, gnf, grg, cdc, sigla, data, hora, caixa, idempresa) values (4, 21, 1, 1, 2, 'CC', '2024-03-07', '2024-03-07 11:00:00', '002', 1);
-- Two model-2 sale notes, the first with two items.
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, descricao, quantidade, valor, total, caixa, idempresa, id_cliente, cst, aliq_icms) values (1, '2024-03-08', '101', 'D', 1, 'ARROZ AGULHINHA 5KG', 2, 25.9, 51.8, '001', 1, 901, '00', 17);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, descricao, quantidade, valor, total, caixa, idempresa, id_cliente, cst, aliq_icms) values (2, '2024-03-08', '101', 'D', 3, 'REFRIGERANTE LATA', 1, 5, 5, '001', 1, 901, '60', 0);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, descricao, quantidade, valor, total, caixa, idempresa, id_cliente, cst, aliq_icms) values (3, '2024-03-09', '102', 'D', 2, 'FEIJAO CARIOCA', 1, 8.5, 8.5, '001', 1, 901, '40', 0);
