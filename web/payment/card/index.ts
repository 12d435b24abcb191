// Card payments through the connected card readers: the attempt log, the charge loop the sale
// page holds and its overlay, and the settings section that connects the terminals.
export * from './card-providers';
export { CARD_READER_HOST, type CardReaderHost } from './card-reader-host';
export * from './card-reader.service';
export { CardOrderRefs, cardOrderKey, type CartKeyParts } from './card-order-refs.service';
export * from './card-charge-loop';
export { CardOverlayComponent } from './card-overlay';
export { CardReaderSettingsComponent } from './card-reader-settings';
