-- March 2024: company 1 with NF-e sales (one denied, one without status), a coupon
-- sale, a purchase and service orders; company 2 with one NF-e sale.
insert into empresa (id, razao_social, cnpj_cpf, uf, inscricao_rg, cod_municipio, insc_munic, cod_suframa, crt) values (1, ' Restaurante Teste Ltda ', '11.222.333/0001-81', 'SP', ' 110.042.490.114 ', '3550308', '12345', '', 1);
insert into empresa (id, razao_social, cnpj_cpf, uf, inscricao_rg, cod_municipio, crt) values (2, 'Filial Ltda', '11.222.333/0002-62', 'SP', '', '3550308', 1);
insert into contador (id, contabilidade, cpf_contador, crc_contador, cnpj, cep, endereco, end_num, bairro, fone, email, cod_municipio) values (1, ' Escritorio Contabil ', '98765432100', '1SP123456', '44555666000181', '01001-000', 'Rua Direita', '10', 'Centro', '(11) 2222-1111', 'cont@esc.com', '3550308');
insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, bairro_end, uf_end) values (902, ' Cliente CPF ', '123.456.789-09', 'ISENTO', '3550308', ' Rua Com Nome Comprido 123 ', '1', 'Centro', 'SP');
insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, bairro_end, uf_end) values (904, 'Cliente Doze', '12345678000195', ' 123 ', '', 'Rua C', '3', 'Centro', 'SP');
insert into contato (id, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, bairro_end, uf_end) values (905, 'Fornecedor', '44.555.666/0001-81', '', '3304557', 'Av F', '900', 'Porto', 'RJ');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9101, 'PRATO FEITO', 'UN', '21069090');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9102, 'CARNE', 'KG', '02013000');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9103, 'GUARDANAPO', 'CX', '48183000');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9104, 'OLEO', 'LT', '15079011');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9201, 'INSTALACAO', 'HR', '00000000');
insert into produtos (id, descricao, unidade, codigo_ncm) values (9202, 'MANUTENCAO', 'HR', '00000000');
insert into classificacao (id, descricao, apropriar_icms_ap, tipo) values (1, 'Vendas', 'N', 1);
insert into classificacao (id, descricao, apropriar_icms_ap, tipo) values (4, 'Servicos', 'S', 4);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (1, 902, 1, 1, 1, '2024-03-10', '2024-03-10', '1', '100', 'N', 10);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, aliq_icms, cfop, cst_pis, cst_cofins) values (1, 1, 9101, ' Prato feito ', 1, 10, 10, 18, '5102', '01', '01');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (2, 902, 1, 1, 1, '2024-03-11', '2024-03-11', '2', '100', 'N', 30);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, aliq_icms, cfop, cst_pis, cst_cofins) values (2, 2, 9102, 'Carne venda', 1, 30, 30, 12, '5102', '01', '01');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (3, 904, 1, 1, 1, '2024-03-12', '2024-03-12', '3', '204', 'N', 5);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cfop, cst_pis, cst_cofins) values (3, 3, 9103, 'Guardanapo', 1, 5, 5, '5102', '01', '01');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (4, 904, 1, 1, 1, '2024-03-13', '2024-03-13', '4', null, 'N', 8);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cfop, cst_pis, cst_cofins) values (4, 4, 9104, 'Oleo', 1, 8, 8, '5405', '0', '67');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, coo, status_nfe, cancelado, valor_total) values (5, 902, 1, 1, 1, '2024-03-14', '2024-03-14', 55, null, 'N', 10);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total) values (5, 5, 9101, 'Prato do cupom', 1, 10, 10);
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (6, 902, 1, 1, 2, '2024-03-15', '2024-03-15', '6', '100', 'N', 99);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cfop, cst_pis, cst_cofins) values (6, 6, 9101, 'Prato', 1, 99, 99, '5102', '01', '01');
insert into compras (id, nota, idfornecedor, id_classificacao, idempresa, data_compra, status_nfe, cancelado) values (1, '100', 905, 1, 1, '2024-03-05', null, 'N');
insert into compras_itens (id, idcompra, idproduto, descricao, quantidade, valor, aliq_icms, cancelado) values (1, 1, 9102, ' Carne compra ', 10, 20, 12, 'N');
-- Service order 10: item 10 is 2 x 30 = 60 less 5 = 55, PIS 55 x 0,65 % = 0,3575 -> 0,36,
-- COFINS 55 x 3 % = 1,65; item 11 is 40, 0,26 and 1,20. The order: base 95, PIS 0,62,
-- COFINS 2,85.
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numdav, coo, status_nfe, cancelado, valor_total, valor_outros, base_iss, valor_iss, desconto, base_pis, valor_pis, base_cofins, valor_cofins, chave_nfe) values (10, 902, 1, 4, 1, '2024-03-20', '2024-03-20', '10', 1234, null, 'N', 100, 20, 80, 4, 5, 95, 0.62, 95, 2.85, 'NFSE10');
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, desconto, aliq_iss, valor_iss, aliq_pis, base_pis, valor_pis, cst_pis, aliq_cofins, base_cofins, valor_cofins, cst_cofins) values (10, 10, 9201, 'Instalacao', 2, 30, 55, 5, 5, 2.5, 0.65, 55, 0.36, '01', 3, 55, 1.65, '01');
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, desconto, aliq_iss, valor_iss, aliq_pis, base_pis, valor_pis, cst_pis, aliq_cofins, base_cofins, valor_cofins, cst_cofins) values (11, 10, 9202, 'Manutencao', 1, 40, 40, 0, 5, 2, 0.65, 40, 0.26, '0', 3, 40, 1.2, '67');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numdav, status_nfe, cancelado, valor_total, valor_outros, base_iss, valor_iss) values (11, 904, 1, 4, 1, '2024-03-21', '2024-03-21', '11', '100', 'N', 0, 10, 10, 0.5);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, aliq_iss, valor_iss, cst_pis, cst_cofins) values (12, 11, 9201, 'Instalacao', 1, 10, 10, 5, 0.5, '01', '01');
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numdav, status_nfe, cancelado, valor_total) values (12, 904, 1, 4, 1, '2024-03-22', '2024-03-22', '12', '204', 'N', 50);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, valor_iss) values (13, 12, 9202, 'Negada', 1, 50, 50, 2.5);
-- Order 7: no value of its own but an item worth 3; order 1 booked to account 12.
insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, data_entrega, numero_doc, status_nfe, cancelado, valor_total) values (7, 902, 1, 1, 1, '2024-03-16', '2024-03-16', '7', '100', 'N', 0);
insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cfop, cst_pis, cst_cofins) values (7, 7, 9101, 'Prato', 1, 3, 3, '5102', '01', '01');
update pedido set idplanocontas = 12 where id = 1;
-- Items of exit and entry documents as other programs record them.
insert into saiprod (id, cd_saida, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (1, 101, 10, '10', 0);
insert into saiprod (id, cd_saida, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (2, 102, 0, '60', 2);
insert into saiprod (id, cd_saida, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (3, 103, 5, '00', 0);
insert into saiprod (id, cd_saida, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (4, 104, 5, '70', 0);
insert into saiprod (id, cd_saida, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (5, 105, 5, '60', 0);
insert into entprod (id, cd_entrada, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (1, 101, 5, '60', 0);
insert into entprod (id, cd_entrada, val_base_icms_sub, situacao_tributaria_icms, val_ipi) values (2, 102, 0, '10', 3);
-- The ICMS situation of the items listed one by one, the CFOP of the coupon item and
-- of the purchased one.
update pedido_itens set cst = '000' where id in (1, 2);
update pedido_itens set cst = '060' where id = 7;
update pedido_itens set cfop = '5102' where id = 5;
update compras_itens set cst = '000', cfop = '1102' where id = 1;
