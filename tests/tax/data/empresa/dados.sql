-- A name of 40 characters with accents (written without them), a house without number,
-- an 11-digit phone.
insert into empresa (id, razao_social, endereco, numero, complemento, bairro, cidade, uf, cep, cnpj_cpf, inscricao_rg, telefone, telefax, contato) values (1, 'PADARIA E CONFEITARIA SÃO JOÃO DO CENTRO', 'RUA DAS FLORES', 'S/N', 'LOJA 2', 'CENTRO HISTÓRICO SUL', 'SÃO PAULO', 'SP', '01001-000', '12.345.678/0001-95', '123.456.789.110', '11988887777', '(11)33334444', 'JOSÉ DA SILVA');
