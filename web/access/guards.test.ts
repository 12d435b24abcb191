import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter, type Routes } from '@angular/router';

import { POS_STORE, type Karbar, type Naghsh } from '../store';
import { DeviceSessionService } from '../sync';
import { activatedGuard, operatorGuard, sectionGuard } from './guards';
import { OperatorSessionService } from './operator-session.service';

@Component({ template: '' })
class Blank {}

// The route table of the register, with blank pages.
const routes: Routes = [
  { path: 'activation', component: Blank },
  { path: 'login', component: Blank, canActivate: [activatedGuard] },
  {
    path: '',
    component: Blank,
    canActivate: [activatedGuard, operatorGuard],
    children: [
      { path: '', pathMatch: 'full', redirectTo: 'sale' },
      { path: 'sale', component: Blank, canActivate: [sectionGuard('forosh')] },
      { path: 'sales', component: Blank, canActivate: [sectionGuard('forosh')] },
      { path: 'miz', component: Blank, canActivate: [sectionGuard('forosh')] },
      { path: 'hazine', component: Blank, canActivate: [sectionGuard('daryaftPardakht')] },
      { path: 'shift', component: Blank, canActivate: [sectionGuard('forosh', 'daryaftPardakht')] },
      { path: 'sefaresh', component: Blank, canActivate: [sectionGuard('sefaresh')] },
      { path: 'ghabz', component: Blank, canActivate: [sectionGuard('ghabz')] },
      { path: 'sync', component: Blank },
      { path: 'help', component: Blank },
    ],
  },
  { path: '**', redirectTo: 'activation' },
];

interface Setup {
  naghsh?: Naghsh | string | null;
  bakhshha?: string[];
  activated?: boolean;
  locked?: boolean;
  signedIn?: boolean;
}

async function start({ naghsh = 'sandoghdar', bakhshha, activated = true, locked = false, signedIn = true }: Setup) {
  const setMeta = vi.fn().mockResolvedValue(true);
  const dastgah = { id: '1', code: 'D1', name: 'صندوق ۱', ...(bakhshha ? { bakhshha } : {}) };
  const meta = { serverUrl: activated ? 'https://shop.test' : '', deviceToken: activated ? 'token' : null, dastgah };
  TestBed.configureTestingModule({
    providers: [provideRouter(routes), { provide: POS_STORE, useValue: { getMeta: async () => meta, setMeta } }],
  });
  await TestBed.inject(DeviceSessionService).load();
  const operatorSession = TestBed.inject(OperatorSessionService);
  if (signedIn) {
    const karbar = { id: '7', name: 'سارا', faal: true, ...(naghsh === undefined ? {} : { naghsh }) } as Karbar;
    await operatorSession.login(karbar);
    if (locked) operatorSession.lock();
  }
  setMeta.mockClear();
  const router = TestBed.inject(Router);
  return {
    operatorSession,
    setMeta,
    go: async (url: string) => {
      await router.navigateByUrl(url);
      return router.url;
    },
  };
}

describe('route guards', () => {
  const everyAddress = ['/', '/sale', '/sales', '/miz', '/hazine', '/shift', '/sefaresh', '/ghabz', '/sync', '/help'];

  it.each<[string, Setup, string[]]>([
    // who, where, the address each of everyAddress ends on
    ['a cashier, all sections', {}, ['/sale', '/sale', '/sales', '/miz', '/hazine', '/shift', '/sale', '/sale', '/sync', '/help']],
    ['no role, all sections', { naghsh: undefined }, ['/sale', '/sale', '/sales', '/miz', '/hazine', '/shift', '/sale', '/sale', '/sync', '/help']],
    ['a marketer, sefaresh+forosh', { naghsh: 'bazaryab', bakhshha: ['sefaresh', 'forosh'] },
      ['/sale', '/sale', '/sales', '/miz', '/sale', '/shift', '/sefaresh', '/sale', '/sync', '/help']],
    ['a storekeeper, all sections', { naghsh: 'anbardar' },
      ['/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/sync', '/help']],
    ['a supervisor, only daryaftPardakht', { naghsh: 'sarshift', bakhshha: ['daryaftPardakht'] },
      ['/hazine', '/hazine', '/hazine', '/hazine', '/hazine', '/shift', '/hazine', '/hazine', '/sync', '/help']],
    ['an owner, only ghabz', { naghsh: 'malek', bakhshha: ['ghabz'] },
      ['/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/ghabz', '/sync', '/help']],
    ['a manager, all sections', { naghsh: 'modir' }, ['/sale', ...everyAddress.slice(1)]],
    ['a locked cashier', { locked: true }, everyAddress.map(() => '/login')],
    ['nobody signed in', { signedIn: false }, everyAddress.map(() => '/login')],
    ['a device not enrolled', { activated: false }, everyAddress.map(() => '/activation')],
  ])('%s', async (_who, setup, expected) => {
    const { go } = await start(setup);
    const reached: string[] = [];
    for (const url of everyAddress) reached.push(await go(url));
    expect(reached).toEqual(expected);
  });

  it.each<[string, Setup]>([
    ['an unknown role', { naghsh: 'mehman' }],
    ['a device with no sections', { naghsh: 'modir', bakhshha: [] }],
    ['a storekeeper on a sales-only device', { naghsh: 'anbardar', bakhshha: ['forosh', 'daryaftPardakht'] }],
  ])('%s is signed out by a section page and lands on /login', async (_who, setup) => {
    const { go, operatorSession, setMeta } = await start(setup);
    expect(await go('/sale')).toBe('/login');
    expect(operatorSession.operator()).toBeNull();
    expect(operatorSession.locked()).toBe(true);
    expect(setMeta).toHaveBeenCalledWith({ operatorKarbarId: null });
  });

  it('the pages without a section stay open to an operator with none', async () => {
    const { go, operatorSession } = await start({ naghsh: 'mehman' });
    expect(await go('/sync')).toBe('/sync');
    expect(operatorSession.operator()?.id).toBe('7');
  });

  it('the login page needs only an enrolled device', async () => {
    expect(await (await start({ signedIn: false })).go('/login')).toBe('/login');
    TestBed.resetTestingModule();
    expect(await (await start({ activated: false })).go('/login')).toBe('/activation');
  });
});
