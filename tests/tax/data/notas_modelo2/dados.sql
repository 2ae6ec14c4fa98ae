-- Notes of register 001 in every tax class; one of register 002 on the 2nd (it counts for
-- the day's first and last numbers); one in April.
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (1, '2024-03-01', '000101', 'D', 9001, 2, 10, 20, '001', 1, 18);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (2, '2024-03-01', '000102', 'D', 9002, 1, 5, 5, '001', 1, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (3, '2024-03-01', '000103', 'D', 9003, 1, 3, 3, '001', 1, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (4, '2024-03-02', '000104', 'D', 9004, 2, 10, 20, '001', 1, 5);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (5, '2024-03-02', '000105', 'D', 9005, 1, 7, 7, '001', 1, 0);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (7, '2024-03-02', '000107', 'D', 9001, 1, 10, 10, '002', 1, 18);
insert into registro61 (id, data_emissao, num_ordem, serie, idproduto, quantidade, valor, total, caixa, idempresa, aliq_icms) values (8, '2024-04-01', '000108', 'D', 9001, 1, 10, 10, '001', 1, 18);
