-- Price sheet: every price-list row of every article, with the names of its
-- list, category, brand and unit. The main window's grid views read it.
-- Batches end at the GO lines; the script can run again: the view is made
-- afresh.
IF EXISTS (SELECT * FROM sysobjects WHERE name = 'VT_PLANILLA_PRECIOS' AND xtype = 'V')
    DROP VIEW dbo.VT_PLANILLA_PRECIOS
GO
CREATE VIEW dbo.VT_PLANILLA_PRECIOS
AS
SELECT  A.ID,
        A.IdArticulo AS IDARTICULO,
        A.Descripcion AS DESCRIPCION,
        A.IdUnidad AS IDUNIDAD,
        U.Descripcion AS UNIDAD,
        A.IdRubro AS IDRUBRO,
        R.Descripcion AS RUBRO,
        A.IdTipo AS IDTIPO,
        T.Descripcion AS MARCA,
        P.IDLISTA,
        C.Nombre AS NOMBRELISTA,
        P.TIPOLISTA,
        P.IDMONEDA,
        P.COSTO,
        P.PRECIO1,
        P.PRECIO2,
        P.PRECIO3,
        P.PRECIO4,
        P.PRECIO5,
        P.PRECIO6,
        P.PRECIO7,
        P.PRECIO8,
        A.TalleDefault AS DESTINO,
        A.Suspendido AS SUSPENDIDO
FROM    dbo.V_MA_PRECIOS P
        INNER JOIN dbo.V_MA_ARTICULOS A ON A.IdArticulo = P.IDARTICULO
        LEFT OUTER JOIN dbo.V_MA_PRECIOSCAB C ON C.IdLista = P.IDLISTA AND C.TIPOLISTA = P.TIPOLISTA
        LEFT OUTER JOIN dbo.V_TA_RUBROS R ON R.IdRubro = A.IdRubro
        LEFT OUTER JOIN dbo.V_TA_TipoArticulo T ON T.IdTipo = A.IdTipo
        LEFT OUTER JOIN dbo.V_TA_UNIDAD U ON U.IdUnidad = A.IdUnidad
GO
