-- The main window's grid: the sale price sheet of one list
-- (VT_PLANILLA_PRECIOS_RESUMIDO, read by list code) and the articles with
-- their own prices when no list is chosen
-- (VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA, an empty IDLISTA). Suspended
-- articles are left out of both. ID is the article's: unique within a list
-- and over the articles. Batches end at the GO lines; the script can run
-- again: both views are made afresh.
IF EXISTS (SELECT * FROM sysobjects WHERE name = 'VT_PLANILLA_PRECIOS_RESUMIDO' AND xtype = 'V')
    DROP VIEW dbo.VT_PLANILLA_PRECIOS_RESUMIDO
GO
CREATE VIEW dbo.VT_PLANILLA_PRECIOS_RESUMIDO
AS
SELECT  ID,
        IDARTICULO,
        DESCRIPCION,
        IDUNIDAD,
        RUBRO,
        MARCA,
        PRECIO1,
        PRECIO2,
        PRECIO3,
        PRECIO4,
        PRECIO5,
        PRECIO6,
        PRECIO7,
        PRECIO8,
        IDLISTA,
        DESTINO
FROM    dbo.VT_PLANILLA_PRECIOS
WHERE   TIPOLISTA = 'V' AND SUSPENDIDO = 0
GO
IF EXISTS (SELECT * FROM sysobjects WHERE name = 'VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA' AND xtype = 'V')
    DROP VIEW dbo.VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA
GO
CREATE VIEW dbo.VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA
AS
SELECT  A.ID,
        A.IdArticulo AS IDARTICULO,
        A.Descripcion AS DESCRIPCION,
        A.IdUnidad AS IDUNIDAD,
        R.Descripcion AS RUBRO,
        T.Descripcion AS MARCA,
        A.PRECIO1,
        A.PRECIO2,
        A.PRECIO3,
        A.PRECIO4,
        A.PRECIO5,
        A.PRECIO6,
        A.PRECIO7,
        A.PRECIO8,
        '' AS IDLISTA,
        A.TalleDefault AS DESTINO
FROM    dbo.V_MA_ARTICULOS A
        LEFT OUTER JOIN dbo.V_TA_RUBROS R ON R.IdRubro = A.IdRubro
        LEFT OUTER JOIN dbo.V_TA_TipoArticulo T ON T.IdTipo = A.IdTipo
WHERE   A.Suspendido = 0
GO
