import { TestBed } from '@angular/core/testing';

import { untilShown } from '../ui/testing/until-shown';
import { CAMERA_SCAN_OFFERED } from '../sale/camera';
import { POS_STORE, type Kala } from '../store';
import { makeKala, useTestStore } from '../store/testing/fixtures';
import { KalaCatalogue, SCAN_NOT_FOUND } from './kala-catalogue';
import { KalaPage } from './kala-page';

describe('KalaCatalogue', () => {
  const store = useTestStore();

  const seed = async (items: Kala[]) => {
    await store().putKala(items);
    await store().putKalaGroup([
      { id: '1', name: 'نوشیدنی' },
      { id: '2', name: 'لبنیات' },
    ]);
    const catalogue = new KalaCatalogue(store());
    await catalogue.load();
    return catalogue;
  };

  it('builds the index once per product list and group, never on a key press, and lists without a limit', async () => {
    const items = Array.from({ length: 40 }, (_, i) => makeKala(String(i + 1), { name: `دوغ ${i + 1}`, groupId: i < 30 ? '1' : '2' }));
    const catalogue = await seed(items);
    expect(catalogue.shown()).toHaveLength(40);
    const built = catalogue.indexBuilds;
    for (const text of ['د', 'دو', 'دوغ', 'دوغ 3', '']) {
      catalogue.query.set(text);
      catalogue.shown();
    }
    expect(catalogue.indexBuilds).toBe(built);
    expect(catalogue.shown()).toHaveLength(40);

    catalogue.chooseGroup('2');
    expect(catalogue.shown().map((k) => k.id)).toEqual(['31', '32', '33', '34', '35', '36', '37', '38', '39', '40']);
    expect(catalogue.indexBuilds).toBe(built + 1);
    catalogue.chooseGroup('');
    expect(catalogue.shown()).toHaveLength(40);
  });

  it('lists only the product whose code or barcode equals the text', async () => {
    const catalogue = await seed([
      makeKala('1', { code: '12', name: 'کالا ۱۲۳' }),
      makeKala('2', { code: '123', name: 'کالا ۱۲' }),
      makeKala('3', { code: '9', barcodes: [{ barcode: '6260100000011' }] }),
    ]);
    catalogue.query.set('12');
    expect(catalogue.shown().map((k) => k.id)).toEqual(['1']);
    catalogue.query.set('۶۲۶۰۱۰۰۰۰۰۰۱۱');
    expect(catalogue.shown().map((k) => k.id)).toEqual(['3']);
  });

  it('finds a scan in another group, clears the group and fills the search; an unknown code only answers the camera', async () => {
    const catalogue = await seed([
      makeKala('1', { groupId: '1', code: '101' }),
      makeKala('2', { groupId: '2', code: '201', name: 'شیر', barcodes: [{ barcode: '6260200000010' }] }),
    ]);
    catalogue.chooseGroup('1');
    expect(await catalogue.scanToSearch(' ۶۲۶۰۲۰۰۰۰۰۰۱۰ ')).toEqual({ ok: true, message: 'شیر' });
    expect([catalogue.groupId(), catalogue.query(), catalogue.shown().map((k) => k.id)]).toEqual([null, '6260200000010', ['2']]);

    expect(await catalogue.scanToSearch('201')).toEqual({ ok: true, message: 'شیر' });
    catalogue.chooseGroup('1');
    catalogue.query.set('x');
    expect(await catalogue.scanToSearch('999')).toEqual({ ok: false, message: SCAN_NOT_FOUND });
    expect([catalogue.groupId(), catalogue.query()]).toEqual(['1', 'x']);
  });
});

describe('KalaPage', () => {
  const store = useTestStore();

  beforeEach(() => {
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useFactory: store },
        { provide: CAMERA_SCAN_OFFERED, useValue: false },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render() {
    const fixture = TestBed.createComponent(KalaPage);
    const root = fixture.nativeElement as HTMLElement;
    const until = (check: () => void) => untilShown(fixture, check);
    const rows = () =>
      [...root.querySelectorAll('.row')].map((row) => ({
        thumb: row.querySelector('.thumb')?.textContent?.trim(),
        name: row.querySelector('.name')?.textContent?.trim(),
        meta: row.querySelector('.row-meta')?.textContent?.replace(/\s+/g, ' ').trim(),
        price: row.querySelector('.price')?.textContent?.replace(/\s+/g, ' ').trim(),
      }));
    return { root, until, rows };
  }

  it('shows stock only where it is kept, marks none left, and the last pull', async () => {
    await store().putKala([
      makeKala('1', { name: 'الف', code: '101', sellPrice: '1250000', controlMojodi: false, mojodi: '-4' }),
      makeKala('2', { name: 'ب', code: '102', controlMojodi: true, mojodi: 0, vahedName: 'کیلوگرم' }),
      makeKala('3', { name: 'پ', code: '103', controlMojodi: true, mojodi: '7.5' }),
      makeKala('4', { name: 'ت', code: '104', controlMojodi: true, mojodi: '-1' }),
    ]);
    const { root, until, rows } = await render();
    await until(() => expect(rows()).toHaveLength(4));
    expect(rows()).toEqual([
      { thumb: '▣', name: 'الف', meta: 'کد ۱۰۱، عدد', price: '۱,۲۵۰,۰۰۰ ریال' },
      { thumb: '▣', name: 'ب', meta: 'کد ۱۰۲، کیلوگرم، موجودی ۰ ناموجود', price: '۱,۰۰۰ ریال' },
      { thumb: '▣', name: 'پ', meta: 'کد ۱۰۳، عدد، موجودی ۷.۵', price: '۱,۰۰۰ ریال' },
      { thumb: '▣', name: 'ت', meta: 'کد ۱۰۴، عدد، موجودی -۱ ناموجود', price: '۱,۰۰۰ ریال' },
    ]);
    expect(root.querySelector('.out-of-stock')?.textContent).toBe('ناموجود');
    expect(root.querySelector('.last-pull')?.textContent?.trim()).toBe('آخرین دریافت کالاها: —');
    expect(root.querySelector('.heading-metric strong')?.textContent).toBe('۴');
  });

  it('shows the time of the last product pull and says when the search finds nothing', async () => {
    await store().putKala([makeKala('1')]);
    await store().setPullMark('kala', { since: '2026-03-01T08:30:00.000Z', cursor: null });
    const { root, until, rows } = await render();
    await until(() => expect(rows()).toHaveLength(1));
    const expected = new Date('2026-03-01T08:30:00.000Z').toLocaleString('fa-IR', { dateStyle: 'short', timeStyle: 'short' });
    expect(root.querySelector('.last-pull')?.textContent?.trim()).toBe(`آخرین دریافت کالاها: ${expected}`);
    const search = root.querySelector<HTMLInputElement>('input[name=kalaSearch]')!;
    search.value = 'ناموجود در فهرست';
    search.dispatchEvent(new Event('input'));
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('کالایی یافت نشد'));
    expect(root.querySelector('.heading-metric strong')?.textContent).toBe('۰');
  });
});
