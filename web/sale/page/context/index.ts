// The contracts between the sale page and the pieces of the sale screen that plug into it.
export type { SalePageContext } from './sale-page-context';
export type { ProductEntry, SaleSubmission, SaleTableOrders } from './seams';
export { addToCart } from './add-to-cart';
