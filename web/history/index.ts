export { SalesListPage } from './sales-list-page';
export { SaleDetailPage } from './sale-detail-page';
export { SaleVoidService, type VoidCheck, type VoidResult } from './sale-void.service';
