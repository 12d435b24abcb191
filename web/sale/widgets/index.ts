// The cart widgets of the tile and phone layouts, shared by the sale page and the order page.
// They only show and collect: every change is an event that the page applies to its cart.
export { CartPanelComponent, type PanelTotals } from './cart-panel';
export { isZeroPrice, panelLineAmount, panelPayBlocked, panelQtyText } from './cart-panel-rules';
export { LineCardsComponent } from './line-cards';
export { LineReveal, revealChangedLines } from './line-reveal';
export { LINE_NOT_CHANGED, addLineDraft, applyLineDraft, editLineDraft, type CartSheetDraft } from './line-drafts';
export { LineSheetComponent } from './line-sheet';
export {
  QTY_NOT_POSITIVE_MESSAGE,
  WHOLE_QTY_MESSAGE,
  checkSheetSave,
  openSheetFields,
  sheetMoneyInput,
  sheetQtyInput,
  sheetTotal,
  stepSheetQty,
  type SheetFields,
  type SheetSave,
  type SheetValues,
} from './line-sheet-rules';
export { ProductGridComponent } from './product-grid';
export { GRID_TILE_LIMIT, gridEnterCode, gridSearchText, gridTiles, groupEntries } from './product-grid-rules';
export { plainQuantity, quantityAsNumber } from './quantity-text';
export type { LineDraft, WidgetLine } from './widget-line';
