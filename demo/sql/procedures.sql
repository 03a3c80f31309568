-- The date reader and the sales-by-channel listing. Written in isql's form so that the file can
-- also be run by hand.

-- Its texts stay in plain ASCII: a connection that declares no character set receives them in UTF-8.
CREATE EXCEPTION FECHA_INCORRECTA 'Fecha incorrecta';

SET TERM ^ ;

-- A date written day first (dd/mm/yyyy, d/m/yyyy) or year first (yyyy-mm-dd, yyyy/mm/dd), with any
-- non-digit as separator; the length of the first group of digits tells which. Anything else,
-- including a day that its month does not have, raises FECHA_INCORRECTA.
CREATE FUNCTION TEXTO_A_FECHA (TEXTO VARCHAR(30))
RETURNS DATE
AS
DECLARE I INTEGER = 1;
DECLARE C CHAR(1);
DECLARE GRUPO INTEGER = 1;
DECLARE G1 VARCHAR(30) = '';
DECLARE G2 VARCHAR(30) = '';
DECLARE G3 VARCHAR(30) = '';
DECLARE ANIO VARCHAR(30);
DECLARE MES VARCHAR(30);
DECLARE DIA VARCHAR(30);
DECLARE PRIMERO DATE;
BEGIN
    IF (TEXTO IS NULL) THEN
        RETURN NULL;
    WHILE (I <= CHAR_LENGTH(TEXTO)) DO
    BEGIN
        C = SUBSTRING(TEXTO FROM I FOR 1);
        IF (C BETWEEN '0' AND '9') THEN
        BEGIN
            IF (GRUPO = 1) THEN G1 = G1 || C;
            ELSE IF (GRUPO = 2) THEN G2 = G2 || C;
            ELSE G3 = G3 || C;
        END
        ELSE
        BEGIN
            -- A separator must close a group that has digits, and only two separators are allowed.
            IF (GRUPO = 3 OR (GRUPO = 1 AND G1 = '') OR (GRUPO = 2 AND G2 = '')) THEN
                EXCEPTION FECHA_INCORRECTA 'Fecha incorrecta: ''' || TEXTO || '''';
            GRUPO = GRUPO + 1;
        END
        I = I + 1;
    END
    IF (CHAR_LENGTH(G1) = 4) THEN
    BEGIN
        ANIO = G1; MES = G2; DIA = G3;
    END
    ELSE
    BEGIN
        DIA = G1; MES = G2; ANIO = G3;
    END
    IF (CHAR_LENGTH(ANIO) <> 4 OR CHAR_LENGTH(MES) NOT BETWEEN 1 AND 2
        OR CHAR_LENGTH(DIA) NOT BETWEEN 1 AND 2
        OR CAST(ANIO AS INTEGER) = 0 OR CAST(MES AS INTEGER) NOT BETWEEN 1 AND 12) THEN
        EXCEPTION FECHA_INCORRECTA 'Fecha incorrecta: ''' || TEXTO || '''';
    PRIMERO = CAST(ANIO || '-' || MES || '-1' AS DATE);
    IF (CAST(DIA AS INTEGER) NOT BETWEEN 1 AND EXTRACT(DAY FROM DATEADD(-1 DAY TO DATEADD(1 MONTH TO PRIMERO)))) THEN
        EXCEPTION FECHA_INCORRECTA 'Fecha incorrecta: ''' || TEXTO || '''';
    RETURN DATEADD(CAST(DIA AS INTEGER) - 1 DAY TO PRIMERO);
END^

-- The sales documents of the channels CANINI to CANFIN dated FECINI to FECFIN, by channel, date,
-- prefix and number. With DETALLE = 'S' each document is followed by its order lines, which carry
-- the product and its quantity but no amounts, so that totals over the rows count each sale once.
-- INFORME, OPCION and VENDEDOR complete the suite's calling convention; this listing ignores them.
CREATE PROCEDURE REP_VENTAS_CANAL (
    INFORME INTEGER,
    CANINI INTEGER,
    CANFIN INTEGER,
    FECINI VARCHAR(30),
    FECFIN VARCHAR(30),
    DETALLE CHAR(1),
    OPCION CHAR(1),
    VENDEDOR INTEGER)
RETURNS (
    CODCAN INTEGER,
    NOMCAN VARCHAR(60),
    NOMTIPO VARCHAR(50),
    PREFIJO VARCHAR(4),
    NUMERO VARCHAR(6),
    NIT VARCHAR(20),
    NOMBRE VARCHAR(60),
    ID INTEGER,
    FECDOC DATE,
    CANTIDAD INTEGER,
    SUBTOTAL NUMERIC(15,2),
    DTO NUMERIC(15,2),
    ADICIONAL NUMERIC(15,2),
    CONSUMO NUMERIC(15,2),
    IVA NUMERIC(15,2),
    EXTRA NUMERIC(15,2),
    TOTAL NUMERIC(15,2),
    RTFTE NUMERIC(15,2),
    RTIVA NUMERIC(15,2),
    RTICA NUMERIC(15,2),
    NETO NUMERIC(15,2))
AS
DECLARE DESDE DATE;
DECLARE HASTA DATE;
BEGIN
    DESDE = TEXTO_A_FECHA(FECINI);
    HASTA = TEXTO_A_FECHA(FECFIN);
    -- ID follows the numbering of each prefix, so it orders the numbers as numbers, not as text.
    FOR SELECT D.CODCAN, C.NOMCAN, T.NOMTIPO, D.PREFIJO, D.NUMERO, K.NIT, K.NOMBRE, D.ID, D.FECHA,
               D.CANTIDAD, D.SUBTOTAL, D.DTO, D.ADICIONAL, D.CONSUMO, D.IVA, D.EXTRA, D.TOTAL,
               D.RTFTE, D.RTIVA, D.RTICA, D.NETO
          FROM DOCUMENTOS D
          JOIN CANALES C ON C.CODCAN = D.CODCAN
          JOIN TIPOS_DOCUMENTO T ON T.IDTIPO = D.IDTIPO
          JOIN CLIENTES K ON K.IDCLIENTE = D.IDCLIENTE
         WHERE D.CODCAN BETWEEN :CANINI AND :CANFIN
           AND D.FECHA BETWEEN :DESDE AND :HASTA
         ORDER BY D.CODCAN, D.FECHA, D.PREFIJO, D.ID
          INTO :CODCAN, :NOMCAN, :NOMTIPO, :PREFIJO, :NUMERO, :NIT, :NOMBRE, :ID, :FECDOC,
               :CANTIDAD, :SUBTOTAL, :DTO, :ADICIONAL, :CONSUMO, :IVA, :EXTRA, :TOTAL,
               :RTFTE, :RTIVA, :RTICA, :NETO
    DO
    BEGIN
        SUSPEND;
        IF (DETALLE = 'S') THEN
        BEGIN
            NOMTIPO = 'Detalle de pedido';
            SUBTOTAL = NULL; DTO = NULL; ADICIONAL = NULL; CONSUMO = NULL; IVA = NULL; EXTRA = NULL;
            TOTAL = NULL; RTFTE = NULL; RTIVA = NULL; RTICA = NULL; NETO = NULL;
            FOR SELECT P.NOMBRE, L.CANTIDAD
                  FROM PEDIDO_DETALLE L
                  JOIN PRODUCTOS P ON P.IDPRODUCTO = L.IDPRODUCTO
                 WHERE L.ID = :ID
                 ORDER BY L.LINEA
                  INTO :NOMBRE, :CANTIDAD
            DO
                SUSPEND;
        END
    END
END^

SET TERM ; ^
