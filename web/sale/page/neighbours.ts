// The pieces of the sale screen that plug into the sale page, in one place. Lines that still name
// a stand-in are switched to the real piece once it exists; each keeps the contract in ./context.
export { injectSaleSubmission } from './submission/inject-submission';
export { injectTableOrders } from './tables/table-orders';
export { injectProductEntry, NumericKeypadDialogComponent } from '../entry';
export { FavouritesStripComponent, PorkarbordManageDialogComponent } from '../favourites';
