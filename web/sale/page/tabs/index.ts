export { CartTabsService, MAX_CART_TABS, TAB_STORE_DELAY_MS, emptyTabCart } from './cart-tabs.service';
export { CartTabsBarComponent } from './cart-tabs-bar';
