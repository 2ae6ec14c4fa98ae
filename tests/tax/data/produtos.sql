-- The products every case sells: one per tax class, and one whose description holds a line break.
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9001, 'ARROZ AGULHINHA TIPO 1 PACOTE DE CINCO QUILOS DA MARCA DA CASA EM EMBALAGEM ECONOMICA ESPE', '7890000000011', 'UN', 18, 2, '10063021');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9002, 'REFRIGERANTE', '7890000000028', 'UN', 0, 1, '22021000');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9003, 'AGUA MINERAL', '7890000000035', 'UN', 0, 0, '22011000');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9004, 'TAXA DE SERVICO', '7890000000042', 'UN', 5, 4, '00000000');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9005, 'LIVRO', '7890000000059', 'UN', 0, 3, '49019900');
insert into produtos (id, descricao, ean13, unidade, aliquota_icms, tributacao, codigo_ncm) values (9006, 'SUCO' || ascii_char(13) || ascii_char(10) || 'NATURAL', '7890000000066', 'LT', 12, 2, '20091900');
