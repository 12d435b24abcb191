// The display settings of the sale screen, for the sale page and the settings page.
export { TANZIMAT_OFFLINE, TanzimatService } from './tanzimat.service';
