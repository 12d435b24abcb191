export { injectProductEntry } from './product-entry';
export { NumericKeypadDialogComponent } from './numeric-keypad-dialog';
export { KeypadValue, keypadKeyOf, type KeypadKey } from './keypad-model';
export { parseScaleBarcode, scaleBarcodeQty, type ScaleBarcode, type ScaleQty } from './scale-barcode';
