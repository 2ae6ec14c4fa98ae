-- A fuel station in March 2024, company 1. Gasoline (9201) in one tank, measured by the
-- LMC page of 29 February (5000 l) and by the tank itself on 2 March (5760 l); diesel
-- (9202) in two tanks never measured, its stock table at 3000 l; ethanol (9204) has no
-- tank; 9203 is no fuel. Nozzle 01 has a sale, a calibration, a pending fueling and an
-- intervention on 1 March; nozzle 03 never sold; nozzle 04's tank is gone. Pumps 401,
-- 402 and 403 (on the last afternoon) sold fuel; what names pump 404 does not count.
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9201, 'GASOLINA COMUM', 'LT', '27101259', 'S');
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9202, 'OLEO DIESEL', 'LT', '27101921', 'S');
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9203, 'PRATO FEITO', 'UN', '21069090', 'N');
insert into produtos (id, descricao, unidade, codigo_ncm, combustivel) values (9204, 'ETANOL', 'LT', '22071000', 'S');
insert into estoque (id, idempresa, idproduto, quantidade) values (1, 1, 9202, 3000);
insert into tanques_abastec (id, tanque_numero, id_produto, descricao, capacidade, data_estoque, est_fisico) values (301, 1, 9201, 'Tanque 1', 15000, '2024-03-02', 5760);
insert into tanques_abastec (id, tanque_numero, id_produto, descricao, capacidade, data_estoque, est_fisico) values (302, 2, 9202, 'Tanque 2', 15000, null, 0);
insert into tanques_abastec (id, tanque_numero, id_produto, descricao, capacidade, data_estoque, est_fisico) values (303, 3, 9202, 'Tanque 3', 15000, null, null);
insert into bombas_abastec (id, descricao, bomba_numero, serie, fabricante, modelo, tipo_medicao) values (401, 'Bomba 1', 1, 'SB-1001', 'Bombas Brasil', 'BX-4', 1);
insert into bombas_abastec (id, descricao, bomba_numero, serie, fabricante, modelo, tipo_medicao) values (402, 'Bomba 2', 2, 'SB-1002', 'Bombas Brasil', 'BX-2', 2);
insert into bombas_abastec (id, descricao, bomba_numero, serie, fabricante, modelo, tipo_medicao) values (403, 'Bomba 3', 3, 'SB-1003', 'Bombas Brasil', 'BX-2', null);
insert into bombas_abastec (id, descricao, bomba_numero, serie, fabricante, modelo, tipo_medicao) values (404, 'Bomba 4', 4, 'SB-1004', 'Bombas Brasil', 'BX-2', 1);
insert into bombas_lacres (id, id_bomba, num_lacre, data_aplic) values (1, 401, 'L-0001', '2024-01-10');
insert into bombas_lacres (id, id_bomba, num_lacre, data_aplic) values (2, 401, 'L-0002', '2024-02-15 16:30');
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, encerrante, ativo) values (501, 301, 401, '01', 10252.5, 'S');
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, encerrante, ativo) values (502, 302, 401, '02', 500, 'S');
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, encerrante, ativo) values (503, 303, 402, '03', 777, 'S');
insert into bicos_abastec (id, id_tanque, id_bomba, bico_concentrador, encerrante, ativo) values (504, 399, 402, '04', 0, 'S');
insert into livro_lmc (num_livro, quant_pag, data_abertura) values (1, 200, '2024-01-01');
insert into livro_lmc_pag (num_livro, num_pagina, data_pagina, id_produto, est_fechamento, descricao) values (1, 58, '2024-02-29', 9201, 5000, 'GASOLINA COMUM');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (1, '01', 10000, 50, 4, 9201, '2024-02-28', '1899-12-30 18:00');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (2, '01', 10100, 100, 4, 9201, '2024-03-01', '1899-12-30 08:00');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (3, '01', 10120, 20, 2, 9201, '2024-03-01', '1899-12-30 09:00');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (4, '01', 10150, 30, 1, 9201, '2024-03-01', '1899-12-30 10:00');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (5, '01', 10252.5, 100, 4, 9201, '2024-03-02', '1899-12-30 08:00');
insert into abastecimentos (id, num_bico, encerrante, litros, status_abastec, idproduto, data_abast, hora_abastec) values (6, '02', 500, 40, 4, 9202, '2024-03-01', '1899-12-30 12:00');
insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, cnpj, cpf, encerrante_out, encerrante_in, vespeb, prestadora) values (601, 301, 401, 501, '2024-03-01', '1899-12-30 11:00', 'Troca da placa', '12.345.678/0001-95', '123.456.789-09', 10150, 10152.5, 2.5, 'Manutencao de Bombas Sao Jorge Ltda');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado) values (701, '100', 1, 1, 1, '2024-03-01 07:30', 'N');
insert into compras_itens (id, idcompra, idproduto, quantidade, cancelado) values (1, 701, 9201, 1000, 'N');
insert into compras_itens (id, idcompra, idproduto, quantidade, cancelado) values (2, 701, 9202, 2000, 'N');
insert into compras_itens (id, idcompra, idproduto, quantidade, cancelado) values (3, 701, 9202, 999, 'S');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado) values (702, '101', 1, 1, 1, '2024-03-02', 'S');
insert into compras_itens (id, idcompra, idproduto, quantidade, cancelado) values (4, 702, 9201, 500, 'N');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, cancelado) values (703, '102', 1, 1, 2, '2024-03-02', 'N');
insert into compras_itens (id, idcompra, idproduto, quantidade, cancelado) values (5, 703, 9201, 700, 'N');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, cancelado, confirmada) values (801, 1, 1, 1, 1, '2024-03-01', '2024-03-01', 'N', 'S');
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (1, 801, 9201, 100, 'N', 401);
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (2, 801, 9202, 40, 'N', 402);
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (3, 801, 9202, 10, 'S', 404);
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (4, 801, 9203, 1, 'N', 404);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, cancelado, confirmada) values (802, 1, 1, 1, 1, '2024-03-02', '2024-03-02', 'S', 'S');
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (5, 802, 9201, 5, 'N', 404);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, cancelado, confirmada) values (803, 1, 1, 1, 1, '2024-03-03 15:40', '2024-03-03 15:40', 'N', 'S');
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (6, 803, 9201, 5, 'N', 403);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, cancelado, confirmada) values (804, 1, 1, 1, 2, '2024-03-02', '2024-03-02', 'N', 'S');
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (7, 804, 9201, 5, 'N', 404);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, cancelado, confirmada) values (805, 1, 1, 1, 1, '2024-03-02', '2024-03-02', 'N', 'N');
insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado, id_bomba) values (8, 805, 9201, 5, 'N', 404);
