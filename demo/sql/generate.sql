-- Fills DOCUMENTOS and PEDIDO_DETALLE in one statement, inside the engine. The marks in braces are
-- replaced from the catalog and the options before it runs. Random numbers come from a 31-bit
-- linear congruential generator (the catalog's, in C++) whose upper 15 bits are used. Amounts are
-- worked in whole cents, so that every total is exact before it becomes NUMERIC(15,2).
EXECUTE BLOCK AS
DECLARE S BIGINT = {{SEMILLA}};
DECLARE R INTEGER;
DECLARE I INTEGER = 0;
DECLARE CANAL INTEGER;
DECLARE TIPO INTEGER;
DECLARE SERIE INTEGER;
DECLARE PREFIJO VARCHAR(4);
DECLARE N1 INTEGER = 0;
DECLARE N2 INTEGER = 0;
DECLARE N3 INTEGER = 0;
DECLARE CLIENTE INTEGER;
DECLARE LINEAS INTEGER;
DECLARE L INTEGER;
DECLARE MAXIMA INTEGER;
DECLARE PRODUCTO INTEGER;
DECLARE UNIDADES INTEGER;
DECLARE PRECIO BIGINT;
DECLARE CANTIDAD INTEGER;
DECLARE SUBTOTAL BIGINT;
DECLARE DTO BIGINT;
DECLARE BASE BIGINT;
DECLARE ADICIONAL BIGINT;
DECLARE CONSUMO BIGINT;
DECLARE IVA BIGINT;
DECLARE EXTRA BIGINT = 0;
DECLARE TOTAL BIGINT;
DECLARE RTFTE BIGINT;
DECLARE RTIVA BIGINT;
DECLARE RTICA BIGINT;
BEGIN
    WHILE (I < {{FILAS}}) DO
    BEGIN
        I = I + 1;
        S = MOD(S * 1103515245 + 12345, 2147483648);
        R = MOD(S / 65536, 100);
        CANAL = {{CANAL}};
        S = MOD(S * 1103515245 + 12345, 2147483648);
        R = MOD(S / 65536, 100);
        TIPO = {{TIPO}};
        -- Each type numbers its documents from 1; past 999999 a new series adds a digit to the prefix.
        IF (TIPO = 1) THEN
            N1 = N1 + 1;
        ELSE IF (TIPO = 2) THEN
            N2 = N2 + 1;
        ELSE
            N3 = N3 + 1;
        SERIE = DECODE(TIPO, 1, N1, 2, N2, N3) - 1;
        PREFIJO = {{PREFIJO}} || IIF(SERIE >= 999999, SERIE / 999999, '');
        S = MOD(S * 1103515245 + 12345, 2147483648);
        CLIENTE = 1 + MOD(S / 65536, {{CLIENTES}});
        S = MOD(S * 1103515245 + 12345, 2147483648);
        LINEAS = 1 + MOD(S / 65536, 3);

        MAXIMA = {{CANTIDAD_MAXIMA}};
        L = 0;
        CANTIDAD = 0;
        SUBTOTAL = 0;
        WHILE (L < LINEAS) DO
        BEGIN
            L = L + 1;
            S = MOD(S * 1103515245 + 12345, 2147483648);
            PRODUCTO = 1 + MOD(S / 65536, {{PRODUCTOS}});
            S = MOD(S * 1103515245 + 12345, 2147483648);
            UNIDADES = 1 + MOD(S / 65536, MAXIMA);
            PRECIO = {{PRECIO}};
            INSERT INTO PEDIDO_DETALLE (ID, LINEA, IDPRODUCTO, CANTIDAD, PRECIO, VALOR)
            VALUES (:I, :L, :PRODUCTO, :UNIDADES, :PRECIO / 100.00, :UNIDADES * :PRECIO / 100.00);
            CANTIDAD = CANTIDAD + UNIDADES;
            SUBTOTAL = SUBTOTAL + UNIDADES * PRECIO;
        END

        S = MOD(S * 1103515245 + 12345, 2147483648);
        R = MOD(S / 65536, 100);
        -- One sale in four has a discount, 5 % or 10 %; one in ten pays 15.000 of freight.
        DTO = CASE WHEN R < 15 THEN (SUBTOTAL * 5 + 50) / 100
                   WHEN R < 25 THEN (SUBTOTAL * 10 + 50) / 100
                   ELSE 0 END;
        BASE = SUBTOTAL - DTO;
        ADICIONAL = IIF(R >= 90, 1500000, 0);
        -- Point-of-sale documents pay the consumption tax on plastic bags, one bag per line.
        CONSUMO = IIF(TIPO = 3, LINEAS * 6600, 0);
        IVA = (BASE * 19 + 50) / 100;
        TOTAL = BASE + ADICIONAL + CONSUMO + IVA + EXTRA;
        -- Withholding agents withhold on purchases from 1.000.000: 2,5 % of the base, 15 % of the
        -- VAT and 9,66 per thousand of industry and commerce tax.
        IF (BASE >= 100000000 AND CLIENTE IN ({{RETENEDORES}})) THEN
        BEGIN
            RTFTE = (BASE * 25 + 500) / 1000;
            RTIVA = (IVA * 15 + 50) / 100;
            RTICA = (BASE * 966 + 50000) / 100000;
        END
        ELSE
        BEGIN
            RTFTE = 0;
            RTIVA = 0;
            RTICA = 0;
        END

        INSERT INTO DOCUMENTOS (ID, CODCAN, IDTIPO, PREFIJO, NUMERO, FECHA, IDCLIENTE, CANTIDAD,
                                SUBTOTAL, DTO, ADICIONAL, CONSUMO, IVA, EXTRA, TOTAL,
                                RTFTE, RTIVA, RTICA, NETO)
        VALUES (:I, :CANAL, :TIPO,
                :PREFIJO, MOD(:SERIE, 999999) + 1,
                DATEADD(CAST(:I - 1 AS BIGINT) * {{DIAS}} / {{FILAS}} DAY TO DATE '{{DESDE}}'),
                :CLIENTE, :CANTIDAD,
                :SUBTOTAL / 100.00, :DTO / 100.00, :ADICIONAL / 100.00, :CONSUMO / 100.00,
                :IVA / 100.00, :EXTRA / 100.00, :TOTAL / 100.00,
                :RTFTE / 100.00, :RTIVA / 100.00, :RTICA / 100.00,
                (:TOTAL - :RTFTE - :RTIVA - :RTICA) / 100.00);
    END
END
